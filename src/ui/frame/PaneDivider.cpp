#include "ui/frame/PaneDivider.h"

#include "ui/theme/ThemeService.h"

#include <QApplication>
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

} // namespace penlet::ui
