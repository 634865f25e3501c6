// The calendar's days over a real database: which days carry a dot, how they follow single
// changes, and opening a day (look up, or create at noon, never twice).

#include "core/entries/EntryDates.h"
#include "core/journal/JournalDates.h"
#include "core/journal/JournalDayOpener.h"
#include "core/lists/EntryActions.h"
#include "core/store/EntryRepository.h"
#include "support/OpenStore.h"

#include <QTest>
#include <QTime>

using namespace Qt::StringLiterals;

namespace penlet::journal {
namespace {

QString localAt(int y, int mo, int d, int h, int mi)
{
    return toIsoTimestamp(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime));
}

class JournalDaysTest : public test::OpenStore
{
protected:
    lists::EntryActions actions{localDb, app, changes, clock};

    QString add(const QString& type, const std::optional<QString>& date)
    {
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        const QString id =
            onDb([=](bridge::Connection& db) { return store::createEntry(db, *c, date, type, key).id; });
        clock.advanceMs(1000);
        return id;
    }

    // A write from elsewhere, told to the feed as every writer does.
    template <typename Fn> void change(const QString& id, Fn fn)
    {
        ManualClock* c = &clock;
        onDb([fn, c, id](bridge::Connection& db) { fn(db, *c, id); });
        clock.advanceMs(1000);
        changes.publish(id);
    }

    static void settle(const JournalDates& dates)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dates.idle(); }, 5000));
    }

    QList<store::EntryRecord> entriesOn(const QString& day)
    {
        return onDb([day](bridge::Connection& db) {
            QList<store::EntryRecord> out;
            for (const store::EntryRecord& e : store::getAllEntries(db))
                if (e.date && entries::toLocalDateKey(*e.date) == day)
                    out.append(e);
            return out;
        });
    }
};

TEST_F(JournalDaysTest, DotsMarkDaysWithLiveJournalEntriesOfTheMonthAndFollowSingleChanges)
{
    const QString a = add(u"journal"_s, localAt(2024, 5, 14, 9, 0));
    add(u"journal"_s, localAt(2024, 5, 14, 23, 30)); // same local day: one dot
    const QString late = add(u"journal"_s, localAt(2024, 5, 31, 23, 59));
    add(u"journal"_s, localAt(2024, 6, 1, 0, 0));    // next month
    add(u"journal"_s, localAt(2024, 4, 30, 23, 59)); // month before
    add(u"note"_s, std::nullopt);
    const QString binned = add(u"journal"_s, localAt(2024, 5, 20, 12, 0));
    change(binned, [](bridge::Connection& db, const Clock& c, const QString& id) {
        store::softDeleteEntry(db, c, id);
    });

    JournalDates dates(localDb, app, changes);
    dates.setMonth({2024, 4});
    settle(dates);
    EXPECT_EQ(dates.datesWithEntries(), (QSet<QString>{u"2024-05-14"_s, u"2024-05-31"_s}));

    // Later changes are read entry by entry, without reading the month again.
    bool reloaded = false;
    QObject::connect(&dates, &JournalDates::changed, [&] { reloaded = reloaded || dates.loading(); });
    change(a, [](bridge::Connection& db, const Clock& c, const QString& id) {
        store::updateEntryDate(db, c, id, u"2024-05-03"_s);
    });
    settle(dates);
    EXPECT_EQ(dates.datesWithEntries(), (QSet<QString>{u"2024-05-03"_s, u"2024-05-14"_s, u"2024-05-31"_s}));
    change(late, [](bridge::Connection& db, const Clock& c, const QString& id) {
        store::softDeleteEntry(db, c, id);
    });
    change(binned,
           [](bridge::Connection& db, const Clock& c, const QString& id) { store::restoreEntry(db, c, id); });
    settle(dates);
    EXPECT_EQ(dates.datesWithEntries(), (QSet<QString>{u"2024-05-03"_s, u"2024-05-14"_s, u"2024-05-20"_s}));
    change(a, [](bridge::Connection& db, const Clock& c, const QString& id) {
        store::updateEntryDate(db, c, id, u"2024-07-01"_s);
    });
    settle(dates);
    EXPECT_EQ(dates.datesWithEntries(), (QSet<QString>{u"2024-05-14"_s, u"2024-05-20"_s}));
    EXPECT_FALSE(reloaded);

    // Another month is read whole; a closed database shows none.
    dates.setMonth({2024, 5});
    settle(dates);
    EXPECT_EQ(dates.datesWithEntries(), (QSet<QString>{u"2024-06-01"_s}));
    app.setDbReady(false);
    EXPECT_TRUE(dates.datesWithEntries().isEmpty());
}

TEST_F(JournalDaysTest, OpeningADayTakesTheEntryEditedLast)
{
    const QString first = add(u"journal"_s, localAt(2024, 5, 14, 20, 0));
    const QString second = add(u"journal"_s, localAt(2024, 5, 14, 7, 0));
    change(first, [](bridge::Connection& db, const Clock& c, const QString& id) {
        store::updateEntryContent(db, c, id, u"# edited"_s, QByteArray(32, '\x11'));
    });
    JournalDayOpener opener(localDb, app, actions);
    EXPECT_EQ(test::await(opener.openDay(u"2024-05-14"_s)), first);
    Q_UNUSED(second);
}

TEST_F(JournalDaysTest, AnEmptyDayGainsOneEntryAtNoonHoweverFastThePressesCome)
{
    JournalDayOpener opener(localDb, app, actions);
    const QString day = u"2024-03-10"_s; // a day clocks change in Los Angeles

    // Two presses before either has an answer: one creates, the other does nothing (or, when the
    // database answered the first at once, opens what it made).
    auto pressOne = opener.openDay(day);
    auto pressTwo = opener.openDay(day);
    const std::optional<QString> created = test::await(std::move(pressOne));
    const std::optional<QString> second = test::await(std::move(pressTwo));
    ASSERT_TRUE(created);
    EXPECT_TRUE(!second || second == created);
    EXPECT_FALSE(opener.isOpening(day));

    const QList<store::EntryRecord> onDay = entriesOn(day);
    ASSERT_EQ(onDay.size(), 1);
    EXPECT_EQ(onDay.first().id, *created);
    EXPECT_EQ(onDay.first().entryType, u"journal"_s);
    EXPECT_EQ(onDay.first().date, localAt(2024, 3, 10, 12, 0));

    // A later press opens it instead of creating another.
    EXPECT_EQ(test::await(opener.openDay(day)), created);
    EXPECT_EQ(entriesOn(day).size(), 1);
}

TEST_F(JournalDaysTest, NothingOpensWithoutKeyOrDatabaseAndAFailureFreesTheDay)
{
    JournalDayOpener opener(localDb, app, actions);
    const QString withEntry = add(u"journal"_s, localAt(2024, 5, 2, 9, 0));
    app.setMasterKey(crypto::MasterKey());
    EXPECT_EQ(test::await(opener.openDay(u"2024-05-01"_s)), std::nullopt);
    EXPECT_TRUE(entriesOn(u"2024-05-01"_s).isEmpty());
    EXPECT_EQ(test::await(opener.openDay(u"2024-05-02"_s)), withEntry); // opening needs no key
    EXPECT_EQ(test::await(opener.openDay(u"not a day"_s)), std::nullopt);

    app.setMasterKey(crypto::MasterKey::fromBytes(keyBytes));
    app.setDbReady(false);
    EXPECT_EQ(test::await(opener.openDay(u"2024-05-01"_s)), std::nullopt);
    app.setDbReady(true);

    // A failing write passes on and leaves the day free for another attempt.
    onDb([](bridge::Connection& db) {
        db.execScript(
            u"CREATE TRIGGER no_new BEFORE INSERT ON entries BEGIN SELECT RAISE(ABORT, 'disk full'); END;"_s);
    });
    EXPECT_ANY_THROW(test::await(opener.openDay(u"2024-05-01"_s)));
    EXPECT_FALSE(opener.isOpening(u"2024-05-01"_s));
    onDb([](bridge::Connection& db) { db.execScript(u"DROP TRIGGER no_new;"_s); });
    EXPECT_TRUE(test::await(opener.openDay(u"2024-05-01"_s)).has_value());
}

} // namespace
} // namespace penlet::journal
