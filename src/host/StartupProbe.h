#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace penlet::bridge {
class DatabaseAdapter;
class SqlBridge;
} // namespace penlet::bridge
namespace penlet::store {
class LocalDb;
}

namespace penlet::host {

// Start-up figures for bench/startup/run.sh. Does nothing unless PENLET_BENCH_EXIT_AFTER names a
// milestone; then it prints one line to standard output and quits the application there:
//
//   first-frame  the window's first paint
//   database     the first paint, then opening and migrating the data folder's "penlet.db"
//                through the real LocalDb (what unlocking triggers), in this process
//   journal      the first paint of the frame showing "/journal" with the database ready — the
//                unlocked, empty journal (needs a profile that is signed in with its key stored)
//
// The line reads "penlet-bench milestone=<name> first_frame_ms=… [db_open_ms=…] [ready_frame_ms=…]
// rss_kib=… epoch_ms=…": times since the probe started (just after the window was built),
// resident memory at the milestone, and the wall clock, from which the script takes the time
// since it started the process. Nothing secret is printed; no user data is touched beyond
// opening the database as the app itself does.
class StartupProbe : public QObject
{
    Q_OBJECT

public:
    enum class Milestone { FirstFrame, Database, Journal };

    // Null unless the variable is set to one of the names above.
    static std::unique_ptr<StartupProbe> fromEnvironment(QWidget& window, const QString& databaseDir);

    StartupProbe(QWidget& window, Milestone milestone, QString databaseDir);
    ~StartupProbe() override;

    // Resident memory of this process in KiB, or -1 where it cannot be read.
    static qint64 residentKib();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void painted();
    void openDatabase();
    bool journalReady() const;
    void finish(const QString& fields);

    QPointer<QWidget> m_window;
    Milestone m_milestone;
    QString m_databaseDir;
    QElapsedTimer m_clock;
    qint64 m_firstFrameMs = -1;
    bool m_done = false;
    std::unique_ptr<bridge::SqlBridge> m_bridge;
    std::unique_ptr<bridge::DatabaseAdapter> m_adapter;
    std::unique_ptr<store::LocalDb> m_localDb;
};

} // namespace penlet::host
