/*
 * Checks the day lookups of the entry repository. An entry's stored date is read as a calendar day
 * in local time. getEntryByDate picks one live entry for a day key, getJournalDatesInRange lists
 * the distinct journal days in an inclusive range, and getOrCreateTodayEntry returns or inserts
 * the entry for the current day.
 */
#include "StoreTestDb.h"

#include "core/store/EntryRepository.h"

using namespace Qt::StringLiterals;

// Runs under several time zones: the day an entry belongs to is its local calendar day.
namespace penlet::store::test {
namespace {

class EntryDaysTest : public StoreTestDb
{
protected:
    // Builds the timestamp from a local wall-clock time. In a zone away from UTC, 23:30 on
    // 2024-03-09 can be stored on another UTC day, yet its day key must stay 2024-03-09.
    QString localIso(int y, int m, int d, int hh, int mm)
    {
        return toIsoTimestamp(QDateTime(QDate(y, m, d), QTime(hh, mm), Qt::LocalTime));
    }

    void journal(const QString& id, const QString& date, const QString& updated = u"2024-01-01T00:00:00.000Z"_s,
                 const QString& type = u"journal"_s, bool trashed = false)
    {
        EntryRecord r = makeRow(id, id, updated);
        r.entryType = type;
        r.date = date;
        if (trashed)
            r.deletedAt = updated;
        insertRow(r);
    }
};

TEST_F(EntryDaysTest, ALateEveningEntryBelongsToItsLocalDay)
{
    journal(u"late"_s, localIso(2024, 3, 9, 23, 30));
    journal(u"early"_s, localIso(2024, 3, 10, 0, 30));
    EXPECT_EQ(getEntryByDate(db, u"2024-03-09"_s)->id, u"late"_s);
    EXPECT_EQ(getEntryByDate(db, u"2024-03-10"_s)->id, u"early"_s);
    EXPECT_FALSE(getEntryByDate(db, u"2024-03-11"_s));
}

TEST_F(EntryDaysTest, DayLookUpTakesTheNewestEditOfAnyTypeAndSkipsTheTrash)
{
    journal(u"old"_s, localIso(2024, 5, 1, 9, 0), u"2024-05-01T00:00:00.000Z"_s);
    journal(u"note"_s, localIso(2024, 5, 1, 12, 0), u"2024-05-02T00:00:00.000Z"_s, u"note"_s);
    journal(u"binned"_s, localIso(2024, 5, 1, 13, 0), u"2024-05-03T00:00:00.000Z"_s, u"journal"_s, true);
    // "binned" is the newest edit but is trashed, so it is skipped. "note" beats "old" on its
    // later updatedAt even though it is not a journal.
    EXPECT_EQ(getEntryByDate(db, u"2024-05-01"_s)->id, u"note"_s);
}

TEST_F(EntryDaysTest, JournalDaysInARangeAreDistinctSortedAndInsideTheRange)
{
    journal(u"a"_s, localIso(2024, 3, 10, 8, 0));
    journal(u"b"_s, localIso(2024, 3, 10, 12, 0));
    journal(u"c"_s, localIso(2024, 3, 10, 23, 59));
    journal(u"before"_s, localIso(2024, 3, 9, 23, 0));
    journal(u"after"_s, localIso(2024, 3, 12, 0, 30));
    journal(u"in"_s, localIso(2024, 3, 11, 10, 0));
    journal(u"note"_s, localIso(2024, 3, 11, 10, 0), u"2024-01-01T00:00:00.000Z"_s, u"note"_s);
    journal(u"trash"_s, localIso(2024, 3, 11, 10, 0), u"2024-01-01T00:00:00.000Z"_s, u"journal"_s, true);
    // Both bounds are inclusive. a, b and c collapse into one 2024-03-10, and "before" and "after"
    // fall outside. On 2024-03-11 only "in" counts, since the note and the trashed row are left
    // out.
    EXPECT_EQ(getJournalDatesInRange(db, u"2024-03-10"_s, u"2024-03-10"_s), QStringList{u"2024-03-10"_s});
    EXPECT_EQ(getJournalDatesInRange(db, u"2024-03-10"_s, u"2024-03-11"_s),
              (QStringList{u"2024-03-10"_s, u"2024-03-11"_s}));
}

TEST_F(EntryDaysTest, InvalidDayKeysGiveNullOrAnEmptyList)
{
    journal(u"a"_s, localIso(2024, 3, 10, 8, 0));
    // Covers an impossible day, missing zero padding, a word, a time suffix, month 13 and
    // quote-bearing text; each must give no entry and an empty list, in either bound.
    for (const QString& bad : {u""_s, u"2024-02-30"_s, u"2024-3-10"_s, u"yesterday"_s, u"2024-03-10T00:00"_s,
                               u"2024-13-01"_s, u"' OR 1=1 --"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(getEntryByDate(db, bad));
        EXPECT_TRUE(getJournalDatesInRange(db, bad, u"2024-03-10"_s).isEmpty());
        EXPECT_TRUE(getJournalDatesInRange(db, u"2024-03-10"_s, bad).isEmpty());
    }
}

TEST_F(EntryDaysTest, TodaysEntryIsFoundByTheUtcDayOrCreated)
{
    clock.set(QDateTime(QDate(2024, 6, 1), QTime(22, 0), Qt::UTC));
    journal(u"yesterday"_s, u"2024-05-31T23:00:00.000Z"_s);
    journal(u"first"_s, u"2024-06-01T01:00:00.000Z"_s, u"2024-06-01T01:00:00.000Z"_s);
    journal(u"second"_s, u"2024-06-01T02:00:00.000Z"_s, u"2024-06-01T02:00:00.000Z"_s);
    // At 22:00 UTC the earlier "first" is returned, not the later-edited "second", so this lookup
    // does not follow getEntryByDate's newest-edit rule; "yesterday" lies on the UTC day before.
    EXPECT_EQ(getOrCreateTodayEntry(db, clock, key).id, u"first"_s);

    clock.set(QDateTime(QDate(2024, 6, 2), QTime(0, 30), Qt::UTC));
    // At 00:30 UTC on June 2 no entry matches, so a journal entry is inserted with date equal to
    // now(). The repeat call returns the same id instead of inserting a second one.
    const EntryRecord created = getOrCreateTodayEntry(db, clock, key);
    EXPECT_EQ(created.date, now());
    EXPECT_EQ(created.entryType, u"journal"_s);
    EXPECT_EQ(getOrCreateTodayEntry(db, clock, key).id, created.id);
}

} // namespace
} // namespace penlet::store::test
