#pragma once

#include "core/shell/Location.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedLayout;

namespace penlet::session {
class AppSession;
}

namespace penlet::ui {

class RootFrame;

// Decides what the window shows from the location and the signed-in state: the welcome,
// sign-in, master key or recovery screen, or the frame of the sections. The route rules run
// whenever the session, the loading flag, the master key or the location changes, never while
// the stored session is still being read. Without a session object it only shows the frame.
class AppRouter : public QWidget
{
    Q_OBJECT

public:
    // Starts out asking for `initial` ("/" on a fresh start, the previous location on a reload).
    AppRouter(RootFrame* frame, session::AppSession* session, const shell::Location& initial = {},
              QWidget* parent = nullptr);

    const shell::Location& location() const { return m_location; }
    // The screen shown now: an auth screen, the frame, or an empty page while starting.
    QWidget* currentScreen() const;
    // Replaces the location, then lets the route rules look at it.
    void navigate(const shell::Location& location);

Q_SIGNALS:
    void locationChanged(const shell::Location& location);

private:
    void evaluate();
    void route(const shell::Location& requested);
    void show(const shell::Location& location);
    QWidget* buildAuthScreen(const shell::Location& location);
    // The signed-in account's unconfirmed recovery phrase: the welcome note to open afterwards.
    std::optional<QString> pendingRecovery() const;

    RootFrame* m_frame;
    session::AppSession* m_session;
    shell::Location m_location;
    QStackedLayout* m_stack;
    QWidget* m_blank;
    QPointer<QWidget> m_screen;
    QString m_screenPath;
    // A master-key submission is running: it chooses the next location itself (the key reaches
    // the store before the welcome note exists and the recovery screen is due).
    bool m_hold = false;
};

} // namespace penlet::ui
