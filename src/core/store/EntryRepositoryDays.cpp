/*
 * Answers day-based queries by pairing a widened SQL text range with an exact local-day check in
 * C++. A day key becomes local midnight, and the BETWEEN window is padded by hours so that stored
 * timestamps in any offset still fall inside. Each candidate's date is then mapped back to a local
 * day key and compared. getJournalDatesInRange builds on getJournalEntryDaysInRange.
 * getOrCreateTodayEntry instead relies on SQLite's UTC date() and creates the entry when none
 * matches.
 */
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/entries/EntryDates.h"
#include "core/store/EntryRepository.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

constexpr qint64 HOUR_SECS = 3600;

// Local midnight of a "YYYY-MM-DD" key; nothing for any other text or an impossible day.
std::optional<QDateTime> localMidnight(const QString& dayKey)
{
    // The length and "T" checks reject full timestamps, so only a bare YYYY-MM-DD key reaches
    // parseEntryDate.
    if (dayKey.size() != 10 || dayKey.contains(u'T'))
        return std::nullopt;
    return entries::parseEntryDate(dayKey);
}

QString isoShifted(const QDateTime& time, qint64 hours)
{
    // Hours become seconds, so -36 shifts the instant back by 129600 s.
    return toIsoTimestamp(time.addSecs(hours * HOUR_SECS));
}

} // namespace

std::optional<EntryRecord> getEntryByDate(bridge::Connection& db, const QString& dayKey)
{
    const auto midnight = localMidnight(dayKey);
    if (!midnight)
        return std::nullopt;
    // The text window keeps the scan to three days; the local day decides.
    const auto rows = db.all(u"SELECT * FROM entries WHERE deleted_at IS NULL AND date IS NOT NULL "
                             "AND date BETWEEN ? AND ? ORDER BY updated_at DESC"_s,
                             {isoShifted(*midnight, -36), isoShifted(*midnight, 36)});
    // Rows arrive newest edit first, so when several share the day, the first whose local day
    // matches wins.
    for (const auto& row : rows) {
        if (entries::toLocalDateKey(row.value(u"date"_s).toString()) == dayKey)
            return entryFromRow(row);
    }
    return std::nullopt;
}

QList<JournalEntryDay> getJournalEntryDaysInRange(bridge::Connection& db, const QString& firstDay,
                                                  const QString& lastDay)
{
    const auto first = localMidnight(firstDay);
    const auto last = localMidnight(lastDay);
    if (!first || !last)
        return {};
    // The window runs from a day before the first midnight to two days after the last. That covers
    // the last day's own 24 hours plus a day of padding. Rows outside [firstDay, lastDay] are
    // dropped below.
    const auto rows =
        db.all(u"SELECT id, date FROM entries WHERE deleted_at IS NULL AND entry_type = 'journal' "
               "AND date BETWEEN ? AND ?"_s,
               {isoShifted(*first, -24), isoShifted(*last, 48)});
    QList<JournalEntryDay> days;
    for (const auto& row : rows) {
        const auto key = entries::toLocalDateKey(row.value(u"date"_s).toString());
        // Keys compare as text, which matches calendar order for zero-padded YYYY-MM-DD keys. A
        // date that yields no key is skipped.
        if (key && *key >= firstDay && *key <= lastDay)
            days.append({row.value(u"id"_s).toString(), *key});
    }
    return days;
}

QStringList getJournalDatesInRange(bridge::Connection& db, const QString& firstDay, const QString& lastDay)
{
    // The set collapses several entries on one day into one key before sorting.
    QSet<QString> days;
    for (const JournalEntryDay& entry : getJournalEntryDaysInRange(db, firstDay, lastDay))
        days.insert(entry.day);
    QStringList sorted(days.cbegin(), days.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

EntryRecord getOrCreateTodayEntry(bridge::Connection& db, const Clock& clock, QByteArrayView key)
{
    // date() reads both sides as UTC calendar days; the clock stands in for 'now' so the day is
    // the one every other timestamp of this call uses.
    const QString now = nowIso(clock);
    // When several journal entries share today, the earliest created one is returned.
    const auto row = db.first(u"SELECT * FROM entries WHERE entry_type = 'journal' AND deleted_at IS NULL "
                              "AND date(date) = date(?) ORDER BY created_at ASC LIMIT 1"_s,
                              {now});
    if (row)
        return entryFromRow(*row);
    return createEntry(db, clock, now, ENTRY_TYPE_JOURNAL.toString(), key);
}

} // namespace penlet::store
