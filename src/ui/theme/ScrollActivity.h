#pragma once

#include <QObject>
#include <QTimer>

namespace penlet::ui {

// Whether anything in the application scrolled in the last 900 ms: wheel events anywhere and
// value changes of every scroll bar. The overlay scroll bars show their thumbs only meanwhile.
class ScrollActivity : public QObject
{
    Q_OBJECT

public:
    static ScrollActivity& instance();
    static constexpr int kQuietMs = 900;

    bool isScrolling() const { return m_scrolling; }
    // Something scrolled: (re)start the quiet period.
    void poke();

Q_SIGNALS:
    void scrollingChanged(bool scrolling);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScrollActivity();
    void setScrolling(bool scrolling);

    QTimer m_quiet;
    bool m_scrolling = false;
};

} // namespace penlet::ui
