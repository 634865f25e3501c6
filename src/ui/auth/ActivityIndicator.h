#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace penlet::ui {

// A turning arc that says "working"; it only turns while visible.
class ActivityIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityIndicator(int size = 28, QWidget* parent = nullptr);

    // One frame of the arc inside `bounds`; `angle` in degrees.
    static void paintArc(QPainter& painter, const QRectF& bounds, const QColor& color, int angle);
    // The angle every indicator is drawn at now, so that several turn in step.
    static int currentAngle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
};

} // namespace penlet::ui
