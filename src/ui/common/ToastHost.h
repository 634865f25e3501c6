#pragma once

#include "core/shell/UserRequests.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace penlet {
class Clock;
}

namespace penlet::ui {

class ToastView;

// Shows the toasts of the whole interface, stacked at the bottom centre of its window. Each toast
// has its own timer; when a timer fires the host asks the clock which toasts are due, so tests
// move a ManualClock and call expireDue() instead of sleeping.
class ToastHost : public QWidget, public shell::ToastSink
{
    Q_OBJECT

public:
    ToastHost(QWidget* window, Clock& clock);
    ~ToastHost() override;

    void showToast(const shell::Toast& toast) override;
    // Dismisses every toast whose time is up by the clock.
    void expireDue();
    // Off in tests that check what is on screen right after a change.
    void setAnimated(bool animated) { m_animated = animated; }
    bool isAnimated() const { return m_animated; }

    // The messages on screen, oldest first (toasts already leaving are left out).
    QStringList visibleMessages() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ToastView;
    void dismiss(ToastView* view);
    void removeNow(ToastView* view);
    void relayout();

    Clock& m_clock;
    QVBoxLayout* m_stack;
    QList<QPointer<ToastView>> m_views;
    bool m_animated = true;
};

} // namespace penlet::ui
