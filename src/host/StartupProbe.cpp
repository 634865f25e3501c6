/*
 * Measures start-up. An application-wide event filter notices paints of the watched window and
 * defers to painted() once the loop turns. painted() then finishes at once, opens the database
 * through a coroutine, or waits for a paint that shows the ready journal. finish() writes one line
 * and exits the loop, and m_done keeps it to a single line and makes later paints inert.
 */
#include "host/StartupProbe.h"

#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/shell/AppStore.h"
#include "core/store/LocalDb.h"
#include "ui/frame/RootFrame.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace penlet::host {

std::unique_ptr<StartupProbe> StartupProbe::fromEnvironment(QWidget& window, const QString& databaseDir)
{
    // Unset or empty leaves the app unmeasured and installs no filter.
    const QByteArray name = qgetenv("PENLET_BENCH_EXIT_AFTER");
    if (name.isEmpty())
        return nullptr;
    Milestone milestone;
    if (name == "first-frame")
        milestone = Milestone::FirstFrame;
    else if (name == "database")
        milestone = Milestone::Database;
    else if (name == "journal")
        milestone = Milestone::Journal;
    else {
        // An unknown name is reported but does not stop the start; the app then runs unmeasured.
        std::fprintf(stderr, "PENLET_BENCH_EXIT_AFTER: unknown milestone %s\n", name.constData());
        return nullptr;
    }
    return std::make_unique<StartupProbe>(window, milestone, databaseDir);
}

StartupProbe::~StartupProbe() = default;

StartupProbe::StartupProbe(QWidget& window, Milestone milestone, QString databaseDir)
    : m_window(&window)
    , m_milestone(milestone)
    , m_databaseDir(std::move(databaseDir))
{
    m_clock.start();
    // Any paint in the window counts: after the first one, switching the frame to the ready
    // journal repaints only the widgets that changed.
    qApp->installEventFilter(this);
}

qint64 StartupProbe::residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event)
{
    // The frame is on screen once the event loop turns after a paint.
    if (event->type() == QEvent::Paint && !m_done && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == m_window)
        QTimer::singleShot(0, this, &StartupProbe::painted);
    return QObject::eventFilter(watched, event);
}

void StartupProbe::painted()
{
    if (m_done)
        return;
    // Only the first call sets it, so in journal mode first_frame_ms stays at the first paint
    // while ready_frame_ms is taken at the later ready paint.
    if (m_firstFrameMs < 0)
        m_firstFrameMs = m_clock.elapsed();
    switch (m_milestone) {
    case Milestone::FirstFrame:
        finish({});
        return;
    case Milestone::Database:
        m_done = true; // later paints are not what is measured here
        openDatabase();
        return;
    case Milestone::Journal:
        // Checked again on each paint; the probe stays armed until the frame is visible on
        // /journal with the database ready.
        if (journalReady())
            finish(QStringLiteral("ready_frame_ms=%1").arg(m_clock.elapsed()));
        return;
    }
}

bool StartupProbe::journalReady() const
{
    const auto* frame = m_window ? m_window->findChild<ui::RootFrame*>() : nullptr;
    return frame && frame->isVisible() && frame->location().path == QLatin1String("/journal") &&
           frame->databaseState().kind == ui::DatabaseState::Kind::Ready;
}

void StartupProbe::openDatabase()
{
    // The same objects the session opens the database through.
    m_bridge = std::make_unique<bridge::SqlBridge>(m_databaseDir);
    // Each object is built over the one before it, and all three are members so that they live as
    // long as the probe.
    m_adapter = std::make_unique<bridge::DatabaseAdapter>(*m_bridge);
    m_localDb = std::make_unique<store::LocalDb>(*m_adapter);
    const qint64 started = m_clock.elapsed();
    [](StartupProbe* probe, store::LocalDb* db, qint64 startedMs) -> QCoro::Task<void> {
        QString fields;
        try {
            auto opening = db->getDb();
            co_await opening;
            fields = QStringLiteral("db_open_ms=%1").arg(probe->m_clock.elapsed() - startedMs);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "penlet-bench: database failed: %s\n", e.what());
            fields = QStringLiteral("db_open_ms=-1");
        }
        // m_done was set to ignore later paints; clearing it lets finish() write the line. A
        // failed open still reports, as db_open_ms=-1.
        probe->m_done = false;
        probe->finish(fields);
    }(this, m_localDb.get(), started);
}

void StartupProbe::finish(const QString& fields)
{
    if (m_done)
        return;
    m_done = true;
    // Indexed by the Milestone value, so this list must stay in the enum's order.
    static const char* const names[] = {"first-frame", "database", "journal"};
    QString line = QStringLiteral("penlet-bench milestone=%1 first_frame_ms=%2")
                       .arg(QLatin1String(names[int(m_milestone)]))
                       .arg(m_firstFrameMs);
    if (!fields.isEmpty())
        line += u' ' + fields;
    line +=
        QStringLiteral(" rss_kib=%1 epoch_ms=%2").arg(residentKib()).arg(QDateTime::currentMSecsSinceEpoch());
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
    // Exits on the next turn of the loop rather than inside the current event or coroutine.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

} // namespace penlet::host
