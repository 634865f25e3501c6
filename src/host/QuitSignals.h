#pragma once

#include <QObject>

class QSocketNotifier;

namespace penlet::host {

// SIGTERM, SIGINT and SIGHUP (the desktop ending the session, a terminal closing, `kill`) end
// the event loop the way closing the window does, so that pending saves are written on the way
// out. The handler only writes to a pipe; the quit happens on the event loop.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void quitRequested(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace penlet::host
