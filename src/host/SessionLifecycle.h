#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace penlet::session {
class AppSession;
}
namespace penlet::ui {
class AppInterface;
}

namespace penlet::host {

// The running session and the interface over it, and the one way they end: the interface goes
// first (writing the open entry's waiting edit), then the session stops syncing and awaits the
// run in flight, and only then is it destroyed. Reload builds both again; quit ends the event
// loop once they are gone. A quit during a reload wins; a reload during an ending is dropped.
class SessionLifecycle : public QObject
{
    Q_OBJECT

public:
    using Build = std::function<void(std::unique_ptr<session::AppSession>&, std::unique_ptr<ui::AppInterface>&)>;

    explicit SessionLifecycle(Build build, QObject* parent = nullptr);
    ~SessionLifecycle() override;

    void start();
    void reload();
    void quit();

    session::AppSession* session() const { return m_session.get(); }
    ui::AppInterface* interface() const { return m_interface.get(); }
    bool ending() const { return m_ending; }

Q_SIGNALS:
    // The session and its interface are gone (before a reload builds them again).
    void ended();

private:
    QCoro::Task<void> end();
    QCoro::Task<void> endThenStart();
    QCoro::Task<void> endThenQuit();

    Build m_build;
    std::unique_ptr<session::AppSession> m_session;
    std::unique_ptr<ui::AppInterface> m_interface;
    bool m_ending = false;
    bool m_quitRequested = false;
};

} // namespace penlet::host
