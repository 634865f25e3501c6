/*
 * Draws the signed-out screens' button entirely by hand, so the platform style plays no part in
 * how it looks. Each time paintEvent runs, it picks the fill, the outline, the focus ring and then
 * either the label or a turning arc from the current colours. setBusy sets a flag that makes mouse
 * and key presses get swallowed and starts a 33 ms timer whose only job is to repaint. A theme
 * change also just asks for a repaint, because no colour is kept between paints.
 */
#include "ui/auth/BusyButton.h"

#include "ui/auth/ActivityIndicator.h"
#include "ui/auth/AuthPage.h"
#include "ui/theme/ThemeService.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace penlet::ui {
namespace {

// Readable text on an accent fill: light accents (the dark themes') take a dark label.
QColor labelOn(const QColor& fill, const UiColors& c)
{
    // These are the Rec. 709 luminance weights applied to the 0–1 channels, and a fill above 0.55
    // counts as light. For example, a fill of (0.2, 0.4, 0.8) gives 0.043 + 0.286 + 0.058 = 0.387,
    // so the label is white. A near-white fill takes the theme's bg if that is dark (lightness
    // under 128); otherwise it takes text.
    const qreal luminance = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
    return luminance > 0.55 ? (c.bg.lightness() < 128 ? c.bg : c.text) : QColor(Qt::white);
}

} // namespace

BusyButton::BusyButton(const QString& label, Kind kind, QWidget* parent)
    : QPushButton(label, parent), m_kind(kind), m_spin(new QTimer(this))
{
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // About 30 ticks a second. A tick only schedules a repaint, and the arc's angle is read from
    // ActivityIndicator::currentAngle() when the button paints.
    m_spin->setInterval(33);
    connect(m_spin, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

void BusyButton::setBusy(bool busy)
{
    // Without this guard, a repeated call would restart the timer and reset the accessible
    // description for no change.
    if (m_busy == busy)
        return;
    m_busy = busy;
    setAccessibleDescription(busy ? QStringLiteral("busy") : QString());
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

QSize BusyButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 48, 46);
}

void BusyButton::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted and dropped, so it neither reaches QPushButton nor passes to the
    // parent, and clicked cannot fire by mouse while busy.
    if (m_busy) {
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void BusyButton::keyPressEvent(QKeyEvent* event)
{
    // Space and Enter are dropped the same way, so the keyboard cannot trigger the button mid-task
    // either.
    if (m_busy) {
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void BusyButton::paintEvent(QPaintEvent*)
{
    const UiColors c = AuthPage::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A busy button stays at full opacity even when disabled, so the spinner never looks faded.
    if (!isEnabled() && !m_busy)
        painter.setOpacity(0.5);
    // The half-pixel inset puts the 1 px outline on pixel centres, so it renders as one crisp
    // line.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_kind == Kind::Primary ? c.accent : c.surface;
    if (isDown())
        fill = fill.darker(110);
    else if (underMouse() && isEnabled())
        fill = m_kind == Kind::Primary ? fill.lighter(106) : c.bg;
    painter.setBrush(fill);
    painter.setPen(m_kind == Kind::Primary ? QPen(Qt::NoPen) : QPen(c.border, 1));
    painter.drawRoundedRect(box, 12, 12);
    if (hasFocus() && isEnabled()) {
        // A quiet inner ring: visible for keyboard users without shouting after a click.
        QColor ring = m_kind == Kind::Primary ? labelOn(c.accent, c) : c.accent;
        ring.setAlphaF(0.55);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 1.5));
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
    }
    const QColor label = m_kind == Kind::Primary ? labelOn(c.accent, c) : c.text;
    if (m_busy) {
        // A 20×20 arc is centred in the button, and the early return means the label text is never
        // drawn over it.
        const QRectF spinner(box.center() - QPointF(10, 10), QSizeF(20, 20));
        ActivityIndicator::paintArc(painter, spinner, label, ActivityIndicator::currentAngle());
        return;
    }
    // The widget's own font is used when no ThemeService is installed.
    QFont labelFont = ThemeService::current() ? ThemeService::current()->uiFont(16, 600) : font();
    painter.setFont(labelFont);
    painter.setPen(label);
    painter.drawText(box, Qt::AlignCenter, text());
}

} // namespace penlet::ui
