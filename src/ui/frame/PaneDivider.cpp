/*
 * Paints a vertical line whose width and colour follow an animated activeness between 0 and 1, and
 * turns mouse drags and keys into the same drag and doubleClicked signals. Hover, drag and focus
 * changes each call followActive, which animates toward 1 while any of them holds and toward 0
 * otherwise.
 */
#include "ui/frame/PaneDivider.h"

#include "ui/theme/ThemeService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace penlet::ui {

PaneDivider::PaneDivider(const QString& accessibleLabel, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(accessibleLabel);
    setToolTip(QStringLiteral("Drag to resize · Double-click to collapse"));
    setFixedWidth(10);
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_Hover);
    m_transition.setDuration(kTransitionMs);
    // Each animation step stores the value and repaints the line.
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_activeness = value.toReal();
        update();
    });
    // Only Tab gives it the focus, so pressing it with the mouse to drag does not.
    setFocusPolicy(Qt::TabFocus);
}

void PaneDivider::followActive()
{
    // The animation starts from the present value, so reversing mid-transition continues without a
    // jump; a hidden divider just takes the target.
    const qreal target = isActive() ? 1.0 : 0.0;
    m_transition.stop();
    if (!isVisible()) {
        m_activeness = target;
        return;
    }
    m_transition.setStartValue(m_activeness);
    m_transition.setEndValue(target);
    m_transition.start();
}

void PaneDivider::paintEvent(QPaintEvent*)
{
    const ThemeService* theme = ThemeService::current();
    const UiColors c = theme ? theme->colors() : UiColors::from(shell::getLightTheme({}).colors);
    QPainter painter(this);
    const qreal t = m_activeness;
    // Between 1 and 3 px: halfway active gives 1 + 2 * 0.5 = 2 px.
    const int lineWidth = qRound(1 + 2 * t);
    // Each channel moves linearly from the border colour to the accent by t.
    const QColor colour = QColor::fromRgbF(float(c.border.redF() + (c.accent.redF() - c.border.redF()) * t),
                                           float(c.border.greenF() + (c.accent.greenF() - c.border.greenF()) * t),
                                           float(c.border.blueF() + (c.accent.blueF() - c.border.blueF()) * t));
    // Centred in the 10 px strip: a 3 px line starts at x 3.
    painter.fillRect(QRect((width() - lineWidth) / 2, 0, lineWidth, height()), colour);
}

void PaneDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Global coordinates keep the distance right while the divider itself moves with the resize.
    m_startX = event->globalPosition().x();
    // The whole window shows the resize pointer while dragging.
    QApplication::setOverrideCursor(Qt::SplitHCursor);
    Q_EMIT dragStarted();
    followActive();
}

void PaneDivider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        Q_EMIT dragged(int(event->globalPosition().x() - m_startX));
}

void PaneDivider::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases of other buttons, or without a drag under way, are ignored.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    QApplication::restoreOverrideCursor();
    Q_EMIT dragEnded();
    followActive();
}

void PaneDivider::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void PaneDivider::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    followActive();
}

void PaneDivider::leaveEvent(QEvent*)
{
    m_hovered = false;
    followActive();
}

void PaneDivider::hideEvent(QHideEvent*)
{
    // A double-click collapses the pane and hides this divider under the pointer: no leave event
    // follows, so it would come back still showing its hover state.
    m_hovered = false;
    // A hide mid-drag ends the drag here and restores the cursor, since no release event may
    // follow.
    if (m_dragging) {
        m_dragging = false;
        QApplication::restoreOverrideCursor();
        Q_EMIT dragEnded();
    }
    m_transition.stop();
    // Jumps straight to rest so the divider does not fade out when shown again.
    m_activeness = 0;
}

void PaneDivider::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // One step is one short drag.
        Q_EMIT dragStarted();
        // Each arrow press moves kKeyStep, 16 px, as a complete start, drag and end.
        Q_EMIT dragged(key == Qt::Key_Left ? -kKeyStep : kKeyStep);
        Q_EMIT dragEnded();
        return;
    }
    // Auto-repeat is ignored so holding the key does not toggle collapse over and over.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        Q_EMIT doubleClicked();
        return;
    }
    // Other keys go to the base class and can reach the parent.
    QWidget::keyPressEvent(event);
}

void PaneDivider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    followActive();
}

void PaneDivider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    followActive();
}

} // namespace penlet::ui
