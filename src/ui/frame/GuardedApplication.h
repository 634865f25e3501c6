#pragma once

#include <QApplication>

#include <functional>

namespace penlet::ui {

// The application object of the program (and of the UI tests): an exception that escapes an event
// handler — a paint, a click, a timer, a queued call — is caught here instead of ending the process.
// It is logged as "[penlet] render crash:" with its message and where in the widget tree it
// happened (class and object names only, never accessible names, which may carry entry titles),
// then handed to the crash handler, which replaces the interface with the crash screen.
// Without a handler the exception goes on as before.
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    GuardedApplication(int& argc, char** argv);

    using CrashHandler = std::function<void(const QString& message)>;
    // The window that shows the crash screen registers itself here; an empty handler unregisters.
    static void setCrashHandler(CrashHandler handler);

    bool notify(QObject* receiver, QEvent* event) override;

    // "QToolButton < NarrowLayout < RootFrame#frame < penlet::ui::MainWindow#main": the receiver and
    // its parents, innermost first.
    static QString describeLocation(const QObject* receiver);
};

} // namespace penlet::ui
