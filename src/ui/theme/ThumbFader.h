#pragma once

#include <QColor>
#include <QObject>
#include <QVariantAnimation>

class QScrollBar;

namespace penlet::ui {

// The colour of one overlay scroll bar's thumb, moving over 200 ms to what the bar should show:
// nothing at rest, the scrolling tint while anything scrolls, the stronger tint while the pointer
// is over the bar or holds the thumb. Lives as a child of its bar.
class ThumbFader : public QObject
{
    Q_OBJECT

public:
    explicit ThumbFader(QScrollBar* bar);

    static constexpr int kTransitionMs = 200;
    static ThumbFader* of(const QWidget* bar);

    QColor color() const { return m_color; }
    // Recomputes the target from the bar's state and starts moving towards it.
    void retarget();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QColor target() const;

    QScrollBar* m_bar;
    QVariantAnimation m_animation;
    QColor m_color;
};

} // namespace penlet::ui
