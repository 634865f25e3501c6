/*
 * Drives the build, teardown and rebuild of the session and its interface through coroutines.
 * m_ending marks an ending in progress, and m_quitRequested records a quit that must win once that
 * ending finishes.
 */
#include "host/SessionLifecycle.h"

#include "core/session/AppSession.h"
#include "ui/frame/AppInterface.h"

#include <QCoreApplication>

namespace penlet::host {

SessionLifecycle::SessionLifecycle(Build build, QObject* parent)
    : QObject(parent)
    , m_build(std::move(build))
{
}

SessionLifecycle::~SessionLifecycle()
{
    // Only when the loop ended without quit(): nothing can be awaited any more.
    m_interface.reset();
    m_session.reset();
}

void SessionLifecycle::start()
{
    m_build(m_session, m_interface);
}

void SessionLifecycle::reload()
{
    if (m_ending)
        return;
    endThenStart();
}

void SessionLifecycle::quit()
{
    m_quitRequested = true;
    if (m_ending)
        return; // the ending under way quits when it is done
    endThenQuit();
}

QCoro::Task<void> SessionLifecycle::end()
{
    m_ending = true;
    m_interface.reset();
    if (m_session) {
        auto stopping = m_session->shutDown();
        co_await stopping;
    }
    m_session.reset();
    // Cleared before ended() is emitted, so a handler of that signal sees the lifecycle idle and
    // may call reload.
    m_ending = false;
    Q_EMIT ended();
}

QCoro::Task<void> SessionLifecycle::endThenStart()
{
    auto ending = end();
    co_await ending;
    // A quit that arrived while this ending ran only set the flag; it ends the loop here instead
    // of a rebuild.
    if (m_quitRequested)
        QCoreApplication::quit();
    else
        start();
}

QCoro::Task<void> SessionLifecycle::endThenQuit()
{
    auto ending = end();
    co_await ending;
    QCoreApplication::quit();
}

} // namespace penlet::host
