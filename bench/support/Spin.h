#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>

#include <type_traits>

namespace penlet::bench {

// Runs the interface thread's event loop until `done` holds, so that what a figure waits for
// (a list page, a repaint, a toast) happens exactly as in the app.
template <typename Done> void spin(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// A database job's result, the interface thread's events running meanwhile.
template <typename T> T wait(QFuture<T> future)
{
    spin([&] { return future.isFinished(); });
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

} // namespace penlet::bench
