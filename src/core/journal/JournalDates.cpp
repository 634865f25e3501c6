/*
 * Keeps, for the shown month, each journal entry's day key by id and a count of entries per day,
 * which datesWithEntries and hasEntries read. reload bumps the generation, empties both maps and
 * starts readMonth. Each entriesChanged from the feed starts readEntries for just the named ids.
 * Every read carries the generation it started under and drops its answer once a later reload has
 * bumped it. place and forget keep the two maps in step.
 */
#include "core/journal/JournalDates.h"

#include "core/common/Error.h"
#include "core/entries/EntryDates.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntryVersions.h"
#include "core/store/LocalDb.h"

#include <QDate>
#include <QtDebug>

namespace penlet::journal {

JournalDates::JournalDates(store::LocalDb& localDb, shell::AppStore& app, store::EntryChangeFeed& changes,
                           QObject* parent)
    : QObject(parent), m_localDb(localDb), m_app(app), m_month(CalendarMonth::of(QDate::currentDate()))
{
    // A database switch and a feed reset both leave the per-id picture stale, so the whole month
    // is read again.
    connect(&app, &shell::AppStore::dbChanged, this, &JournalDates::reload);
    connect(&changes, &store::EntryChangeFeed::reset, this, &JournalDates::reload);
    connect(&changes, &store::EntryChangeFeed::entriesChanged, this, [this](const QStringList& ids) {
        if (m_app.isDbReady())
            readEntries(ids, m_generation);
    });
    reload();
}

void JournalDates::setMonth(CalendarMonth month)
{
    // Setting the month already shown costs no read and emits no changed signal.
    if (month == m_month)
        return;
    m_month = month;
    reload();
}

QSet<QString> JournalDates::datesWithEntries() const
{
    QSet<QString> days;
    for (auto it = m_entriesPerDay.cbegin(); it != m_entriesPerDay.cend(); ++it) {
        if (it.value() > 0)
            days.insert(it.key());
    }
    return days;
}

void JournalDates::reload()
{
    // Bumping the generation first makes every read still in flight, month or per-id, drop its
    // answer.
    const quint64 generation = ++m_generation;
    m_dayOfEntry.clear();
    m_entriesPerDay.clear();
    // With no database the maps stay empty and loading ends at once; changed still fires, so the
    // calendar drops its old dots.
    if (!m_app.isDbReady()) {
        m_loading = false;
        Q_EMIT changed();
        return;
    }
    m_loading = true;
    Q_EMIT changed();
    readMonth(generation);
}

QCoro::Task<void> JournalDates::readMonth(quint64 generation)
{
    ++m_running;
    const QString first = entries::dateKey(m_month.firstDay());
    const QString last = entries::dateKey(m_month.lastDay());
    QList<store::JournalEntryDay> days;
    bool failed = false;
    try {
        auto opening = m_localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        auto reading = db.job([first, last](bridge::Connection& c) {
            return store::getJournalEntryDaysInRange(c, first, last);
        });
        days = co_await reading;
    } catch (const std::exception& e) {
        failed = true;
        qWarning() << "Journal dates load failed:" << errorMessage(e);
    }
    // The counter drops before the generation check, so idle() also counts reads whose answer is
    // dropped as finished.
    --m_running;
    if (generation != m_generation)
        co_return;
    m_loading = false;
    // A failed read leaves the month empty but still ends loading and signals.
    if (!failed) {
        for (const store::JournalEntryDay& entry : days)
            place(entry.id, entry.day);
    }
    Q_EMIT changed();
}

QCoro::Task<void> JournalDates::readEntries(QStringList ids, quint64 generation)
{
    ++m_running;
    QList<store::EntryRecord> rows;
    bool failed = false;
    try {
        auto opening = m_localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        auto reading = db.job([ids](bridge::Connection& c) { return store::getLiveEntriesByIds(c, ids); });
        rows = co_await reading;
    } catch (const std::exception& e) {
        failed = true;
        qWarning() << "Journal dates load failed:" << errorMessage(e);
    }
    --m_running;
    // Jobs run in the order they were queued: an answer of the current generation lands after
    // the month's own read and only corrects the entries it names.
    if (failed || generation != m_generation)
        co_return;
    // Every named id is forgotten first, so an id whose row is missing or fails the checks below
    // ends up with no dot.
    for (const QString& id : ids)
        forget(id);
    const QString first = entries::dateKey(m_month.firstDay());
    const QString last = entries::dateKey(m_month.lastDay());
    for (const store::EntryRecord& entry : rows) {
        if (entry.entryType != store::ENTRY_TYPE_JOURNAL || !entry.date)
            continue;
        // The stored instant is placed on its local calendar day, and "YYYY-MM-DD" keys sort in
        // day order, so the month range test is a string comparison.
        const auto day = entries::toLocalDateKey(*entry.date);
        if (day && *day >= first && *day <= last)
            place(entry.id, *day);
    }
    Q_EMIT changed();
}

void JournalDates::place(const QString& id, const QString& day)
{
    // Forgetting first keeps an entry that moves to another day from being counted on both days.
    forget(id);
    m_dayOfEntry.insert(id, day);
    ++m_entriesPerDay[day];
}

void JournalDates::forget(const QString& id)
{
    const auto it = m_dayOfEntry.constFind(id);
    if (it == m_dayOfEntry.cend())
        return;
    // Days whose count falls to zero are removed, so the per-day map holds only days with entries.
    if (--m_entriesPerDay[*it] <= 0)
        m_entriesPerDay.remove(*it);
    m_dayOfEntry.erase(it);
}

} // namespace penlet::journal
