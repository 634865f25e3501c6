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
    setFocusPolicy(Qt::TabFocus);
}

void PaneDivider::paintEvent(QPaintEvent*)
{
    const ThemeService* theme = ThemeService::current();
    const UiColors c = theme ? theme->colors() : UiColors::from(shell::getLightTheme({}).colors);
    QPainter painter(this);
    const int lineWidth = isActive() ? 3 : 1;
    painter.fillRect(QRect((width() - lineWidth) / 2, 0, lineWidth, height()), isActive() ? c.accent : c.border);
}

void PaneDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_startX = event->globalPosition().x();
    // The whole window shows the resize pointer while dragging.
    QApplication::setOverrideCursor(Qt::SplitHCursor);
    Q_EMIT dragStarted();
    update();
}

void PaneDivider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        Q_EMIT dragged(int(event->globalPosition().x() - m_startX));
}

void PaneDivider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    QApplication::restoreOverrideCursor();
    Q_EMIT dragEnded();
    update();
}

void PaneDivider::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void PaneDivider::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void PaneDivider::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void PaneDivider::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // One step is one short drag.
        Q_EMIT dragStarted();
        Q_EMIT dragged(key == Qt::Key_Left ? -kKeyStep : kKeyStep);
        Q_EMIT dragEnded();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        Q_EMIT doubleClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaneDivider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void PaneDivider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace penlet::ui
