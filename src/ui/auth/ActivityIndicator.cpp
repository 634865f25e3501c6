/*
 * A fixed-size spinner widget. A timer repaints it about thirty times a second while it is shown,
 * and each paint draws the arc at an angle taken from a single clock shared by every indicator.
 */
#include "ui/auth/ActivityIndicator.h"

#include "ui/auth/AuthPage.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

namespace penlet::ui {

ActivityIndicator::ActivityIndicator(int size, QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Loading"));
    m_timer->setInterval(33);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

int ActivityIndicator::currentAngle()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // For example, 450 ms elapsed gives 450 * 360 / 900 = 180 degrees.
    return int(clock.elapsed() * 360 / 900 % 360); // one turn in 0.9 s
}

void ActivityIndicator::paintArc(QPainter& painter, const QRectF& bounds, const QColor& color, int angle)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max<qreal>(2.0, bounds.width() / 9.0);
    // Inset by half the pen width so the stroke stays inside the bounds; at size 28 the pen is
    // 28/9, about 3.1.
    const QRectF ring = bounds.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QColor track = color;
    track.setAlphaF(0.2);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the negated start moves
    // the 100-degree arc clockwise as the angle grows.
    painter.drawArc(ring, -angle * 16, 100 * 16);
    painter.restore();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintArc(painter, rect(), AuthPage::colors().accent, currentAngle());
}

void ActivityIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace penlet::ui
