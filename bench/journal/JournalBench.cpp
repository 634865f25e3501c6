// Figures for the journal calendar over 10,000 journal entries spread over three years (the
// start-up benchmark's seeding, journal entries only), offscreen, release build. Wall time on the
// interface thread; painting is forced with repaint() so that it is counted.
//
//   build/release/bench/journal/bench_journal

#include "../startup/StartupCorpus.h"

#include "core/bridge/Connection.h"
#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/common/Timers.h"
#include "core/crypto/MasterKey.h"
#include "core/entries/EntryDates.h"
#include "core/shell/AppStore.h"
#include "core/shell/NavigationState.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/EntryRepository.h"
#include "core/store/LocalDb.h"
#include "core/sync/EntryObservers.h"
#include "ui/journal/CalendarGrid.h"
#include "ui/journal/JournalCalendarView.h"
#include "ui/journal/MonthHeader.h"
#include "ui/theme/ThemeService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QToolButton>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace penlet;
using namespace Qt::StringLiterals;

namespace {

template <typename Done> void spin(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
}

struct Figures
{
    QList<double> ms;
    double mean() const
    {
        return std::accumulate(ms.begin(), ms.end(), 0.0) / std::max<qsizetype>(1, ms.size());
    }
    double median() const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted[sorted.size() / 2];
    }
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void report(const char* name, const Figures& f, const char* target)
{
    std::printf("%-52s median %7.2f ms  mean %7.2f ms  max %7.2f ms  (n=%lld, target %s)\n", name, f.median(),
                f.mean(), f.max(), static_cast<long long>(f.ms.size()), target);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (sodium_init() < 0)
        return 1;
    QTemporaryDir dir;
    QByteArray keyBytes(32, Qt::Uninitialized);
    randombytes_buf(keyBytes.data(), size_t(keyBytes.size()));
    constexpr int ENTRIES = 10000;
    constexpr double HOURS_APART = 3 * 365 * 24.0 / ENTRIES; // three years
    bench::addStartupCorpus(dir.path(), ENTRIES, keyBytes, 0, HOURS_APART);

    MemoryPreferenceStorage preferences;
    ui::ThemeService theme(preferences);
    bridge::SqlBridge sqlBridge(dir.path());
    bridge::DatabaseAdapter adapter(sqlBridge);
    store::LocalDb localDb(adapter);
    shell::AppStore store(preferences);
    store::EntryChangeFeed changes;
    sync::EntryObservers observers;
    {
        auto opening = store.initDb(localDb);
        spin([&] { return store.isDbReady(); });
    }
    store.setMasterKey(crypto::MasterKey::fromBytes(keyBytes));
    // The corpus starts on 14 May 2024: "today" in its middle.
    ManualClock clock(QDateTime(QDate(2025, 11, 14), QTime(12, 0), Qt::UTC));
    shell::NavigationState navigation(QDate(2024, 5, 14));
    ui::JournalCalendarView view(
        editing::EntryPipelineContext{localDb, store, observers, changes, clock, systemTimers()});
    view.setNavigationState(&navigation);
    view.resize(360, 420);
    view.show();
    spin([&] { return view.dates().idle(); });

    // Stepping a month: the press, the month's read, the dots, one forced paint.
    Figures stepping;
    Figures pressing;
    Figures reading;
    Figures painting;
    QToolButton* next = view.grid()->header()->nextButton();
    for (int i = 0; i < 36; ++i) {
        QElapsedTimer timer;
        timer.start();
        next->click();
        const qint64 pressed = timer.nsecsElapsed();
        spin([&] { return view.dates().idle(); });
        QCoreApplication::processEvents();
        const qint64 read = timer.nsecsElapsed();
        view.repaint();
        const qint64 painted = timer.nsecsElapsed();
        stepping.ms.append(double(painted) / 1e6);
        pressing.ms.append(double(pressed) / 1e6);
        reading.ms.append(double(read - pressed) / 1e6);
        painting.ms.append(double(painted - read) / 1e6);
    }
    report("calendar: step one month until painted", stepping, "< 16 ms");
    report("  of which the press", pressing, "-");
    report("  of which the month's read and its answer", reading, "-");
    report("  of which the paint", painting, "-");
    {
        // The month's query alone, timed on the database thread, with its plan.
        std::optional<bridge::DatabaseHandle> handle;
        auto grab = [&](QCoro::Task<bridge::DatabaseHandle> task) -> QCoro::Task<void> {
            handle = co_await task;
        };
        auto g = grab(localDb.getDb());
        spin([&] { return handle.has_value(); });
        auto timed = handle->job([](bridge::Connection& c) {
            Figures query;
            for (int m = 1; m <= 12; ++m) {
                QElapsedTimer t;
                t.start();
                store::getJournalEntryDaysInRange(
                    c, entries::dateKey(QDate(2025, m, 1)),
                    entries::dateKey(QDate(2025, m, 1).addMonths(1).addDays(-1)));
                query.ms.append(double(t.nsecsElapsed()) / 1e6);
            }
            QString plan;
            for (const auto& row :
                 c.all(u"EXPLAIN QUERY PLAN SELECT id, date FROM entries WHERE deleted_at IS NULL "
                       "AND entry_type = 'journal' AND date BETWEEN ? AND ?"_s,
                       {u"2025-01-01"_s, u"2025-02-01"_s}))
                plan += row.value(u"detail"_s).toString() + u"; "_s;
            return std::make_pair(query, plan);
        });
        spin([&] { return timed.isFinished(); });
        report("  the month's query alone (database thread)", timed.result().first, "-");
        std::printf("  plan: %s\n", qPrintable(timed.result().second));
    }
    std::printf("%-52s %d\n", "  days with entries in the last month shown",
                int(view.dates().datesWithEntries().size()));

    // Opening a day that has entries (look-up, selection handed on).
    Figures opening;
    QString chosen;
    QObject::connect(&view, &ui::JournalCalendarView::entryChosen, [&](const QString& id) { chosen = id; });
    for (int day = 1; day <= 28; ++day) {
        chosen.clear();
        const QString key = entries::dateKey(QDate(2025, 3, day));
        QElapsedTimer timer;
        timer.start();
        auto task = view.openDay(key);
        spin([&] { return !chosen.isEmpty(); });
        opening.ms.append(double(timer.nsecsElapsed()) / 1e6);
    }
    report("calendar: open a day with entries", opening, "-");

    // Opening an empty day (two look-ups, then a new encrypted entry at noon).
    Figures creating;
    for (int day = 1; day <= 20; ++day) {
        chosen.clear();
        const QString key = entries::dateKey(QDate(2028, 1, day));
        QElapsedTimer timer;
        timer.start();
        auto task = view.openDay(key);
        spin([&] { return !chosen.isEmpty(); });
        creating.ms.append(double(timer.nsecsElapsed()) / 1e6);
    }
    report("calendar: open an empty day (creates its entry)", creating, "-");
    return 0;
}
