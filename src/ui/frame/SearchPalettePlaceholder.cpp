/*
 * Draws a dimmed backdrop over its parent with a search card centred near the top. It keeps itself
 * the parent's size by watching the parent's resize events, and emits closeRequested on Escape in
 * the field or on a press outside the card. The constructor builds and styles the card from the
 * current theme, restyles on every theme change, and defers focusing the field until the event
 * loop runs.
 */
#include "ui/frame/SearchPalettePlaceholder.h"

#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace penlet::ui {
namespace {

constexpr int kMaxWidth = 560;
constexpr int kTop = 80;

} // namespace

SearchPalettePlaceholder::SearchPalettePlaceholder(QWidget* parent)
    : QWidget(parent)
    , m_card(new QWidget(this))
    , m_field(new QLineEdit(m_card))
{
    setAccessibleName(QStringLiteral("Close search"));
    m_card->setObjectName(QStringLiteral("searchCard"));
    m_card->setAccessibleName(QStringLiteral("Search palette"));
    m_field->setAccessibleName(QStringLiteral("Search notes"));
    m_field->setPlaceholderText(QStringLiteral("Type to search..."));
    m_field->setFrame(false);
    m_field->installEventFilter(this);
    auto* glyph = new QLabel(m_card);
    glyph->setObjectName(QStringLiteral("searchGlyph"));
    auto* row = new QHBoxLayout(m_card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    row->addWidget(glyph);
    row->addWidget(m_field, 1);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &SearchPalettePlaceholder::restyle);
    restyle();
    // The constructor dereferences parent, so the palette needs one; it starts covering the parent
    // and then follows its resizes through the filter installed next.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    // The field takes the keyboard on the next turn of the event loop, once the palette is shown.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::PopupFocusReason); });
}

void SearchPalettePlaceholder::restyle()
{
    const UiColors c = ThemeService::currentColors();
    // The glyph is found by its object name rather than kept as a member; each restyle redraws it
    // in the muted text colour at 18 pixels for the current device pixel ratio.
    if (auto* glyph = m_card->findChild<QLabel*>(QStringLiteral("searchGlyph")))
        glyph->setPixmap(featherPixmap(QStringLiteral("search"), c.textMuted, 18, devicePixelRatioF()));
    if (ThemeService* theme = ThemeService::current())
        m_field->setFont(theme->uiFont(16));
    m_card->setStyleSheet(
        QStringLiteral("QWidget#searchCard { background: %1; border: 1px solid %2; border-radius: 16px; }"
                       " QLineEdit { background: transparent; color: %3; border: none; }")
            .arg(c.surface.name(), c.border.name(), c.text.name()));
    update();
}

void SearchPalettePlaceholder::resizeEvent(QResizeEvent*)
{
    // The card is at most 560 wide and keeps 16 pixels free on each side of a narrower palette: at
    // 400 wide the card is 368 wide at x 16.
    const int width = std::min(kMaxWidth, this->width() - 32);
    m_card->setGeometry((this->width() - width) / 2, kTop, width, 56);
}

void SearchPalettePlaceholder::paintEvent(QPaintEvent*)
{
    // The backdrop alpha is 0.35 × 255 = 89.25, truncated to 89.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, int(0.35 * 255)));
}

void SearchPalettePlaceholder::mousePressEvent(QMouseEvent* event)
{
    // A press on the card's bare area can still reach the palette, so the card's rectangle is
    // excluded and only the backdrop closes.
    if (!m_card->geometry().contains(event->position().toPoint()))
        Q_EMIT closeRequested();
}

bool SearchPalettePlaceholder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Escape in the field is consumed by returning true, so the line edit never handles it; the
    // parent's resize is passed on after the geometry update.
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace penlet::ui
