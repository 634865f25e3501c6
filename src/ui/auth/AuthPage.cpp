/*
 * Base for the sign-in style pages: a centred column inside a scroll area, to which subclasses add
 * the brand, cards, labels and fields through helpers. Each helper registers its widget with a
 * Role through setRole, which styles it once and remembers it. When the theme or fonts change,
 * restyle() drops destroyed widgets and applies the current theme again. Icons are tracked on
 * their own and recoloured by styleMarks.
 */
#include "ui/auth/AuthPage.h"

#include "core/shell/Scales.h"
#include "ui/brand/PenletIcon.h"
#include "ui/common/Accessibility.h"
#include "ui/brand/PenletWordmark.h"
#include "ui/theme/ThemeService.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

constexpr int kColumnWidth = 480;

// Uses the theme's interface font when a theme service exists; otherwise a default font at the
// given pixel size and weight.
QFont fontOf(int pixelSize, int weight = 400)
{
    if (ThemeService* theme = ThemeService::current())
        return theme->uiFont(pixelSize, weight);
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

AuthPage::AuthPage(QWidget* parent) : QWidget(parent)
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The background is not filled, so the page's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // Not a stop of its own for Tab: it scrolls to whichever field or button has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(shell::spacing::lg, shell::spacing::xl, shell::spacing::lg, shell::spacing::xl);
    // Stretches above and below the column, and on both sides of it, keep it centred; the column
    // is at most 480 wide and no narrower than 280.
    rows->addStretch(1);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    auto* columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(kColumnWidth);
    columnWidget->setMinimumWidth(280);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A stretch factor of 10 against the side stretches' 1 gives the column most of the free
    // width, up to its 480 cap.
    centre->addWidget(columnWidget, 10);
    centre->addStretch(1);
    rows->addLayout(centre);
    rows->addStretch(1);

    m_column = new QVBoxLayout(columnWidget);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(shell::spacing::md);

    // Without a theme service the page never restyles and keeps the colours it was built with.
    if (ThemeService* theme = ThemeService::current()) {
        connect(theme, &ThemeService::themeChanged, this, &AuthPage::restyle);
        connect(theme, &ThemeService::fontsChanged, this, &AuthPage::restyle);
    }
}

UiColors AuthPage::colors()
{
    if (ThemeService* theme = ThemeService::current())
        return theme->colors();
    // The fallback when no theme service exists: the light theme's colours, built with default
    // arguments.
    return UiColors::from(shell::getLightTheme({}).colors);
}

void AuthPage::addBrand(int markSize, int wordmarkSize)
{
    m_column->addWidget(mark(markSize), 0, Qt::AlignHCenter);
    // Negative spacing pulls the wordmark up against the mark.
    m_column->addSpacing(-shell::spacing::xs);
    m_column->addWidget(new PenletWordmark(wordmarkSize), 0, Qt::AlignHCenter);
}

PenletIcon* AuthPage::mark(int size)
{
    auto* icon = new PenletIcon(size, PenletIcon::Variant::Full);
    // Held as a QPointer, so styleMarks skips an icon that has been destroyed elsewhere.
    m_marks.append(icon);
    styleMarks();
    return icon;
}

void AuthPage::styleMarks()
{
    // The tile takes the page's own colours, so it sits on every theme as on Paper.
    const UiColors c = colors();
    PenletIcon::Colors marks;
    // bg and surface are swapped, so the tile's background is the page's surface colour and its
    // inner surface is the page background.
    marks.bg = c.surface;
    marks.surface = c.bg;
    marks.ink = c.text;
    marks.accent = c.accent;
    for (const QPointer<PenletIcon>& icon : std::as_const(m_marks))
        if (icon)
            icon->setColors(marks);
}

// Returns the card and hands back its inner layout through `layout`. The card is made without a
// parent; adding it to the column gives it one.
QFrame* AuthPage::addCard(QVBoxLayout*& layout)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("authCard"));
    layout = new QVBoxLayout(card);
    layout->setContentsMargins(shell::spacing::lg, shell::spacing::lg, shell::spacing::lg,
                               shell::spacing::lg);
    layout->setSpacing(shell::spacing::sm + 4);
    setRole(card, Role::Card);
    m_column->addWidget(card);
    return card;
}

QLabel* AuthPage::label(const QString& text, Role role, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    // Plain text, so any markup in a message shows as written.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    switch (role) {
    case Role::Title:
    case Role::Subtitle:
    case Role::Tagline:
    case Role::Footer:
        label->setAlignment(Qt::AlignHCenter);
        break;
    case Role::Error:
    case Role::Info:
    case Role::Status:
        // Read out as soon as they show: the user did not move there.
        a11y::setRole(label, a11y::Role::Alert);
        break;
    default:
        break;
    }
    setRole(label, role);
    return label;
}

QLineEdit* AuthPage::lineEdit(const QString& accessibleName, const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(44);
    setRole(edit, Role::Field);
    return edit;
}

QPlainTextEdit* AuthPage::textArea(const QString& accessibleName, const QString& placeholder)
{
    auto* edit = new QPlainTextEdit;
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(placeholder);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(96);
    setRole(edit, Role::Field);
    return edit;
}

void AuthPage::setRole(QWidget* widget, Role role)
{
    if (role == Role::Card)
        a11y::setRole(widget, a11y::Role::Panel);
    // Each registered widget is kept for restyle. A widget registered twice is styled twice on
    // every theme change, and the later entry's role wins.
    m_styled.append({widget, role});
    styleOne(widget, role);
}

void AuthPage::focusWhenShown(QWidget* widget)
{
    // Remembered even while the page is hidden, so showEvent gives the focus once the page
    // appears.
    m_focusWhenShown = widget;
    if (isVisible())
        widget->setFocus(Qt::OtherFocusReason);
}

void AuthPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is given only if the widget itself is visible; a hidden field is left without focus.
    if (m_focusWhenShown && m_focusWhenShown->isVisible())
        m_focusWhenShown->setFocus(Qt::OtherFocusReason);
}

void AuthPage::restyle()
{
    // Drops entries whose widget has been destroyed before styling the rest.
    m_styled.removeIf([](const auto& entry) { return entry.first.isNull(); });
    for (const auto& [widget, role] : std::as_const(m_styled))
        styleOne(widget, role);
    styleMarks();
    update();
}

void AuthPage::styleOne(QWidget* widget, Role role) const
{
    // Colours are read fresh on every call, so restyle picks up the current theme.
    const UiColors c = colors();
    const auto labelStyle = [](const QColor& color) {
        return QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.name());
    };
    switch (role) {
    case Role::Title:
        widget->setFont(fontOf(26, 600));
        widget->setStyleSheet(labelStyle(c.text));
        break;
    case Role::Subtitle:
        widget->setFont(fontOf(15));
        widget->setStyleSheet(labelStyle(c.textSecondary));
        break;
    case Role::Tagline:
        widget->setFont(fontOf(17, 500));
        widget->setStyleSheet(labelStyle(c.textSecondary));
        break;
    case Role::Body:
        widget->setFont(fontOf(14));
        widget->setStyleSheet(labelStyle(c.textSecondary));
        break;
    case Role::Footer:
        widget->setFont(fontOf(13));
        widget->setStyleSheet(labelStyle(c.textMuted));
        break;
    case Role::FieldLabel:
        widget->setFont(fontOf(13, 600));
        widget->setStyleSheet(labelStyle(c.text));
        break;
    case Role::Error:
        widget->setFont(fontOf(14, 500));
        widget->setStyleSheet(labelStyle(warningColor()));
        break;
    case Role::Info:
        widget->setFont(fontOf(14));
        widget->setStyleSheet(labelStyle(c.synced));
        break;
    case Role::Status:
        widget->setFont(fontOf(13, 500));
        widget->setStyleSheet(labelStyle(c.accent));
        break;
    case Role::CodeField:
    case Role::Field: {
        QFont font = fontOf(role == Role::CodeField ? 22 : 16, role == Role::CodeField ? 600 : 400);
        if (role == Role::CodeField)
            font.setLetterSpacing(QFont::AbsoluteSpacing, 6); // digits read one by one
        widget->setFont(font);
        // The accent colour (%4) serves both as the selection background and as the focused
        // border; selected text takes the surface colour.
        widget->setStyleSheet(
            QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 12px; padding: 9px 12px; selection-background-color: %4;"
                           " selection-color: %5; }"
                           " QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid %4; }")
                .arg(c.bg.name(), c.text.name(), c.border.name(), c.accent.name(), c.surface.name()));
        break;
    }
    // The stylesheet's selectors take effect only when the widget is a QPushButton, which it draws
    // flat and borderless.
    case Role::Link:
        widget->setFont(fontOf(14, 500));
        widget->setStyleSheet(
            QStringLiteral(
                "QPushButton { color: %1; background: transparent; border: none; padding: 2px 4px; }"
                " QPushButton:hover { text-decoration: underline; }"
                " QPushButton:disabled { color: %2; }")
                .arg(c.accent.name(), c.textMuted.name()));
        break;
    case Role::Card:
        // The object-name selector limits the style to the card frame itself, so frames inside the
        // card keep their own look.
        widget->setStyleSheet(
            QStringLiteral("QFrame#authCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                .arg(c.surface.name(), c.border.name()));
        break;
    }
}

} // namespace penlet::ui
