/*
 * Declares the widget for one toast. It keeps a copy of the toast, its deadline in clock
 * milliseconds and a leaving flag that is only ever set, marking that dismissal has begun. The
 * vertical offset is a Qt property so a QPropertyAnimation can drive it. The opacity effect and
 * close button are exposed so the host can animate the card and reach its controls.
 */
#pragma once

#include "core/shell/UserRequests.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QToolButton;

namespace penlet::ui {

// One toast: an icon on a tinted circle, the message (up to three lines) and a close button.
class ToastView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal offset READ offset WRITE setOffset)

public:
    ToastView(const shell::Toast& toast, qint64 deadlineMs, QWidget* parent);

    const shell::Toast& toast() const { return m_toast; }
    qint64 deadlineMs() const { return m_deadlineMs; }
    bool isLeaving() const { return m_leaving; }
    void setLeaving() { m_leaving = true; }

    qreal offset() const { return m_offset; }
    void setOffset(qreal offset);
    QGraphicsOpacityEffect* opacityEffect() const { return m_opacity; }
    QToolButton* closeButton() const { return m_close; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF textRect(int width) const;
    void placeCloseButton();

    shell::Toast m_toast;
    qint64 m_deadlineMs;
    bool m_leaving = false;
    qreal m_offset = 0;
    QGraphicsOpacityEffect* m_opacity;
    QToolButton* m_close;
};

} // namespace penlet::ui
