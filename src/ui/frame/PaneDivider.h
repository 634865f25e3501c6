#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace penlet::ui {

// The 10-pixel strip between two panes: drag to resize, double-click to collapse. It reports
// the horizontal distance from where the drag started; the owner decides what that means. From
// the keyboard (it takes the focus with Tab): Left/Right resize in steps, Enter or Space
// collapses or restores, as its accessible "press" action does.
class PaneDivider : public QWidget
{
    Q_OBJECT

public:
    explicit PaneDivider(const QString& accessibleLabel, QWidget* parent = nullptr);
    bool isActive() const { return m_hovered || m_dragging || hasFocus(); }
    // How far the line has gone from resting (0: 1 px in the border colour) to active (1: 3 px in
    // the accent); it moves over kTransitionMs.
    qreal activeness() const { return m_activeness; }
    static constexpr int kTransitionMs = 120;
    static constexpr int kKeyStep = 16;

Q_SIGNALS:
    void dragStarted();
    void dragged(int distance);
    void dragEnded();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_hovered = false;
    bool m_dragging = false;
    qreal m_startX = 0;
    qreal m_activeness = 0;
    QVariantAnimation m_transition;

    void followActive();
};

} // namespace penlet::ui
