// Figures for the journal calendar over 10,000 journal entries spread over three years (the
// start-up benchmark's seeding, journal entries only), offscreen, release build. Wall time on the
// interface thread; painting is forced with repaint() so that it is counted.
//
//   build/release/bench/journal/bench_journal [--smoke]

#include "../startup/StartupCorpus.h"
#include "SignedInProfile.h"
#include "Smoke.h"
#include "Spin.h"

#include "core/bridge/Connection.h"
#include "core/entries/EntryDates.h"
#include "core/shell/NavigationState.h"
#include "core/store/EntryRepository.h"
#include "ui/journal/CalendarGrid.h"
#include "ui/journal/JournalCalendarView.h"
#include "ui/journal/MonthHeader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace penlet;
using namespace penlet::bench;
using namespace Qt::StringLiterals;

namespace {

// Collects one benchmark's samples in milliseconds and reduces them to the three figures that
// report() prints.
struct Figures
{
    QList<double> ms;
    double mean() const
    {
        // Divides by at least 1, so an empty list gives a mean of 0 instead of a division by zero.
        return std::accumulate(ms.begin(), ms.end(), 0.0) / std::max<qsizetype>(1, ms.size());
    }
    double median() const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // Takes the upper of the two middle values when the count is even: for {1, 2, 3, 4}, size
        // / 2 = 2 picks 3. An empty list gives 0.
        return sorted.isEmpty() ? 0 : sorted[sorted.size() / 2];
    }
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

void report(const char* name, const Figures& f, const char* target)
{
    // Pads the name to 52 columns so the figures line up. The count is cast to long long to match
    // %lld on every platform.
    std::printf("%-52s median %7.2f ms  mean %7.2f ms  max %7.2f ms  (n=%lld, target %s)\n", name, f.median(),
                f.mean(), f.max(), static_cast<long long>(f.ms.size()), target);
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before QApplication is constructed, because the platform plugin is chosen during
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = smokeRun(argc, argv);
    QTemporaryDir dir;
    const QByteArray key = randomMasterKey();
    const int entryCount = smoke ? 500 : 10000;
    // The whole span is 3 × 365 × 24 = 26,280 hours. With 10,000 entries they are 2.628 hours
    // apart; a smoke run's 500 entries are 52.56 hours apart.
    const double hoursApart = 3 * 365 * 24.0 / entryCount; // three years
    // A noteEvery of 0 makes every seeded entry a journal entry with a date.
    addStartupCorpus(dir.path(), entryCount, key, 0, hoursApart);
    SignedInProfile profile(dir.path(), key);
    // The corpus starts on 14 May 2024: "today" in its middle.
    ManualClock clock(QDateTime(QDate(2025, 11, 14), QTime(12, 0), Qt::UTC));
    shell::NavigationState navigation(QDate(2024, 5, 14));
    ui::JournalCalendarView view(profile.context(clock));
    view.setNavigationState(&navigation);
    view.resize(360, 420);
    view.show();
    // Waits for the first month's dates to load, so the first timed step does not also pay for the
    // initial read.
    spin([&] { return view.dates().idle(); });

    // Stepping a month: the press, the month's read, the dots, one forced paint.
    Figures stepping;
    Figures pressing;
    Figures reading;
    Figures painting;
    QToolButton* next = view.grid()->header()->nextButton();
    // Thirty-six presses walk through the corpus's three years one month at a time.
    for (int i = 0; i < (smoke ? 3 : 36); ++i) {
        QElapsedTimer timer;
        timer.start();
        // Every stage is read from one running timer, so each stage's time is the difference
        // between two successive readings.
        next->click();
        const qint64 pressed = timer.nsecsElapsed();
        spin([&] { return view.dates().idle(); });
        // Drains events still queued after the dates report idle, so their handling counts toward
        // the read and not the paint.
        QCoreApplication::processEvents();
        const qint64 read = timer.nsecsElapsed();
        // repaint() paints synchronously, unlike update(), so the paint falls inside the measured
        // span.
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
        auto timed = profile.db.job([](bridge::Connection& c) {
            Figures query;
            // Times each month of 2025. The last day is the first of the next month minus one day:
            // 1 Feb gives 1 Mar − 1 = 28 Feb.
            for (int m = 1; m <= 12; ++m) {
                QElapsedTimer t;
                t.start();
                store::getJournalEntryDaysInRange(
                    c, entries::dateKey(QDate(2025, m, 1)),
                    entries::dateKey(QDate(2025, m, 1).addMonths(1).addDays(-1)));
                query.ms.append(double(t.nsecsElapsed()) / 1e6);
            }
            QString plan;
            // SQLite's EXPLAIN QUERY PLAN returns one row per plan step; their detail columns are
            // joined with "; ".
            for (const auto& row :
                 c.all(u"EXPLAIN QUERY PLAN SELECT id, date FROM entries WHERE deleted_at IS NULL "
                       "AND entry_type = 'journal' AND date BETWEEN ? AND ?"_s,
                       {u"2025-01-01"_s, u"2025-02-01"_s}))
                plan += row.value(u"detail"_s).toString() + u"; "_s;
            return std::make_pair(query, plan);
        });
        // The result is read only once the job has finished.
        spin([&] { return timed.isFinished(); });
        report("  the month's query alone (database thread)", timed.result().first, "-");
        std::printf("  plan: %s\n", qPrintable(timed.result().second));
    }
    // Counts the days with entries in the month the stepping loop ended on.
    std::printf("%-52s %d\n", "  days with entries in the last month shown",
                int(view.dates().datesWithEntries().size()));

    // Opening a day that has entries (look-up, selection handed on).
    Figures opening;
    QString chosen;
    // Each timed open ends when entryChosen delivers an id; clearing chosen first makes each spin
    // wait for its own day.
    QObject::connect(&view, &ui::JournalCalendarView::entryChosen, [&](const QString& id) { chosen = id; });
    for (int day = 1; day <= (smoke ? 3 : 28); ++day) {
        chosen.clear();
        // In the full run entries are 2.628 hours apart, so every day of March 2025 has some.
        const QString key = entries::dateKey(QDate(2025, 3, day));
        QElapsedTimer timer;
        timer.start();
        // Keeps the returned task alive until the iteration ends.
        auto task = view.openDay(key);
        spin([&] { return !chosen.isEmpty(); });
        opening.ms.append(double(timer.nsecsElapsed()) / 1e6);
    }
    report("calendar: open a day with entries", opening, "-");

    // Opening an empty day (two look-ups, then a new encrypted entry at noon).
    Figures creating;
    for (int day = 1; day <= (smoke ? 3 : 20); ++day) {
        chosen.clear();
        // January 2028 comes after the three-year corpus, so each of these days is empty and
        // opening it creates a new entry.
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
