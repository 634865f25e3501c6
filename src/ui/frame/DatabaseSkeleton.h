#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace penlet::ui {

// Stands in for the panes while the database opens: placeholder bars in the border colour, each
// pulsing in opacity between 0.4 and 0.85 (700 ms each way, staggered). Three columns — 240 wide,
// 320 wide and the editor area — or one column for the narrow layout.
class DatabaseSkeleton : public QWidget
{
    Q_OBJECT

public:
    enum class Shape { ThreePanes, OneColumn };
    explicit DatabaseSkeleton(Shape shape, QWidget* parent = nullptr);

    // The opacity of a bar at a moment of the pulse; bars further down start later.
    static qreal barOpacity(qint64 elapsedMs, int barIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Shape m_shape;
    QTimer m_frame;
    QElapsedTimer m_clock;
};

} // namespace penlet::ui
