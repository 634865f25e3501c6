/*
 * Gives a subclass a self-deleting overlay. The constructor sizes it to the window and watches it,
 * painting dims everything, and a press outside the panel or Escape calls the overridable dismiss.
 */
#include "ui/common/ModalCard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace penlet::ui {

ModalCard::ModalCard(QWidget* window, const QString& backdropName)
    : QWidget(window), m_panel(new QWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(backdropName);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(window->rect());
    // Filtering the window's events lets the backdrop follow its resizes, with eventFilter asking
    // the subclass to place the panel again.
    window->installEventFilter(this);
}

void ModalCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 102));
}

void ModalCard::mousePressEvent(QMouseEvent* event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void ModalCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ModalCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placePanel();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace penlet::ui
