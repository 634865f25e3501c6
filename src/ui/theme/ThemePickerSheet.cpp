/*
 * Builds the theme picker: a light and a dark section, each a two-column grid of cards. Each card
 * paints a miniature in its theme's own colours, while the check border and captions follow the
 * active theme. A click writes the card's id as the light or dark choice on the service's theme
 * state. Checks are then recomputed from that state, right after the click and on every
 * themeChanged, which also repaints all cards. The sheet stays open throughout.
 */
#include "ui/theme/ThemePickerSheet.h"

#include "ui/theme/FontLibrary.h"
#include "ui/theme/ThemeService.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {

QFont monoFont(int size)
{
    // Falls back to the bundled JetBrains Mono when no theme service exists. The added 1-pixel
    // letter spacing applies in both cases.
    QFont font = ThemeService::current() ? ThemeService::current()->monoUiFont(size)
                                         : FontLibrary::font(QStringLiteral("JetBrains Mono"), size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

} // namespace

ThemeCard::ThemeCard(const shell::Theme& theme, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
{
    setCheckable(true);
    setAccessibleName(theme.label + QStringLiteral(" theme"));
    setAccessibleDescription(theme.description);
    setToolTip(theme.description);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is locked to the 128-pixel hint, which holds the 84-pixel panel plus the two
    // caption lines.
    setFixedHeight(sizeHint().height());
}

void ThemeCard::paintEvent(QPaintEvent*)
{
    // Two colour sets are used. The card's own theme fills the miniature, while the active theme
    // colours the check border and the captions, which sit on the sheet's background.
    const UiColors own = UiColors::from(m_theme.colors);
    const UiColors active = ThemeService::currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // With the panel 84 tall from y = 1, the label starts at 91 and the mode caption at 109,
    // ending at 123, inside the 128 height.
    const QRectF panel(1, 1, width() - 2, 84);
    painter.setPen(isChecked() ? QPen(active.accent, 2) : QPen(own.border, 1));
    painter.setBrush(own.bg);
    painter.drawRoundedRect(panel, 8, 8);

    const QRectF inner = panel.adjusted(10, 10, -10, -10);
    const QRectF bar(inner.left(), inner.top(), inner.width(), 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(own.surface);
    painter.drawRoundedRect(bar, 6, 6);
    painter.setBrush(own.text);
    // Two 10-pixel dots, text and accent, sit 9 and 25 pixels from the bar's left, centred on it.
    painter.drawEllipse(QRectF(bar.left() + 9, bar.center().y() - 5, 10, 10));
    painter.setBrush(own.accent);
    painter.drawEllipse(QRectF(bar.left() + 25, bar.center().y() - 5, 10, 10));
    painter.setBrush(own.textMuted);
    // A muted 36-pixel pill ends 9 pixels before the bar's right edge.
    painter.drawRoundedRect(QRectF(bar.right() - 9 - 36, bar.center().y() - 3, 36, 6), 3, 3);

    // The brush is still the muted colour. Opacity fades the two lines, which are 75 % and 55 % of
    // the inner width.
    painter.setOpacity(0.4);
    painter.drawRoundedRect(QRectF(inner.left(), bar.bottom() + 8, inner.width() * 0.75, 6), 3, 3);
    painter.setOpacity(0.25);
    painter.drawRoundedRect(QRectF(inner.left(), bar.bottom() + 20, inner.width() * 0.55, 6), 3, 3);
    // Opacity is reset, so the captions are drawn at full strength.
    painter.setOpacity(1.0);

    painter.setPen(active.text);
    // Without a theme service the card's own widget font is used.
    painter.setFont(ThemeService::current() ? ThemeService::current()->uiFont(13, 600) : font());
    painter.drawText(QRectF(2, panel.bottom() + 6, width() - 4, 18), Qt::AlignLeft | Qt::AlignVCenter, m_theme.label);
    painter.setPen(active.textMuted);
    painter.setFont(monoFont(10));
    painter.drawText(QRectF(2, panel.bottom() + 24, width() - 4, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     shell::themeModeName(m_theme.mode).toUpper());
}

ThemePickerSheet::ThemePickerSheet(QWidget* window, ThemeService& theme)
    : SheetFrame(window, QStringLiteral("Themes"), QStringLiteral("Close theme picker"), 540)
    , m_theme(theme)
{
    contentLayout()->setSpacing(16);
    contentLayout()->addWidget(section(QStringLiteral("Light"), shell::LIGHT_THEMES()));
    contentLayout()->addWidget(section(QStringLiteral("Dark"), shell::DARK_THEMES()));
    contentLayout()->addStretch(1);
    // The first checks are set here, because no themeChanged has fired yet.
    syncChecks();
    // The update is needed even when no check changes, since cards paint their border and captions
    // in the active colours.
    connect(&m_theme, &ThemeService::themeChanged, this, [this] {
        syncChecks();
        for (ThemeCard* card : std::as_const(m_cards))
            card->update();
    });
}

QWidget* ThemePickerSheet::section(const QString& heading, const QList<shell::Theme>& themes)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* title = new QLabel(heading, box);
    title->setFont(monoFont(11));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeService::currentColors().textMuted.name()));
    column->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    for (int i = 0; i < themes.size(); ++i) {
        auto* card = new ThemeCard(themes.at(i), box);
        // The card is captured by pointer. It is a child of the section, so it lives as long as
        // this connection can fire.
        connect(card, &ThemeCard::clicked, this, [this, card] {
            if (card->theme().mode == shell::ThemeMode::Light)
                m_theme.state().setLightThemeId(card->theme().id);
            else
                m_theme.state().setDarkThemeId(card->theme().id);
            // QAbstractButton has already toggled the clicked card. Recomputing from the state
            // keeps an already-chosen card checked and unchecks the previous choice of the same
            // mode.
            syncChecks();
        });
        // Cards fill two columns row by row. The fifth theme (i = 4) lands in row 2, column 0.
        grid->addWidget(card, i / 2, i % 2);
        m_cards.append(card);
    }
    column->addLayout(grid);
    return box;
}

void ThemePickerSheet::syncChecks()
{
    // A card is checked exactly when its id equals the chosen id of its own mode.
    for (ThemeCard* card : std::as_const(m_cards)) {
        const bool light = card->theme().mode == shell::ThemeMode::Light;
        const QString& chosen = light ? m_theme.state().lightThemeId() : m_theme.state().darkThemeId();
        card->setChecked(card->theme().id == chosen);
    }
}

} // namespace penlet::ui
