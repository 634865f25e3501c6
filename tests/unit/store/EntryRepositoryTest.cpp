/*
 * Checks the entry repository's listing, counting, editing, pinning, trash, deletion queue,
 * duplication and plaintext migration against a StoreTestDb database. Rows are inserted directly,
 * then public functions run with the fixture's clock and key, and results are read back through
 * row(), body() and dump(). The rules checked throughout: every local change stamps updatedAt from
 * the clock and marks the row dirty; pinned rows list first; trashed rows stay out of normal lists
 * and counts; unknown ids change nothing, except in duplicateEntry, which throws.
 */
#include "StoreTestDb.h"

#include "core/common/Error.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace penlet::store::test {
namespace {

class EntryRepositoryTest : public StoreTestDb
{
protected:
    // A plaintext row with the fields that decide list order.
    void put(const QString& id, const QString& type, std::optional<QString> date, const QString& updated,
             const QString& created, std::optional<QString> pinned = {}, std::optional<QString> deleted = {})
    {
        // The body "# id" is stored with PLAINTEXT_NONCE, so it reads without a key. The updated
        // and created arguments are day-of-month strings, so "05" becomes
        // 2024-01-05T00:00:00.000Z.
        EntryRecord r;
        r.id = id;
        r.entryType = type;
        r.date = std::move(date);
        r.encryptedBlob = u"# "_s + id;
        r.nonce = PLAINTEXT_NONCE.toString();
        r.updatedAt = u"2024-01-"_s + updated + u"T00:00:00.000Z"_s;
        r.createdAt = u"2024-01-"_s + created + u"T00:00:00.000Z"_s;
        r.pinnedAt = std::move(pinned);
        r.deletedAt = std::move(deleted);
        insertRow(r);
    }

    // Seeds seven live rows and one trashed row. p1 (pinned 01-02) lists before p2 (pinned 01-01).
    // t is pinned but trashed, so it appears in neither the pinned list nor the live counts.
    void seedListRows()
    {
        put(u"p1"_s, u"note"_s, {}, u"01"_s, u"01"_s, u"2024-01-02T00:00:00.000Z"_s);
        put(u"p2"_s, u"journal"_s, u"2024-03-01T10:00:00.000Z"_s, u"01"_s, u"01"_s, u"2024-01-01T00:00:00.000Z"_s);
        put(u"a"_s, u"journal"_s, u"2024-03-05T10:00:00.000Z"_s, u"01"_s, u"05"_s);
        put(u"b"_s, u"journal"_s, u"2024-03-05T10:00:00.000Z"_s, u"03"_s, u"01"_s);
        put(u"c"_s, u"note"_s, {}, u"04"_s, u"02"_s);
        put(u"d"_s, u"journal"_s, u"2024-03-01T10:00:00.000Z"_s, u"02"_s, u"03"_s);
        put(u"e"_s, u"note"_s, {}, u"01"_s, u"05"_s);
        put(u"t"_s, u"note"_s, {}, u"09"_s, u"09"_s, u"2024-01-09T00:00:00.000Z"_s, u"2024-01-09T00:00:00.000Z"_s);
    }

    static QStringList ids(const QList<EntryRecord>& entries)
    {
        QStringList out;
        for (const auto& e : entries)
            out.append(e.id);
        return out;
    }
};

TEST_F(EntryRepositoryTest, ListOrderPutsPinsFirstThenTheChosenSort)
{
    seedListRows();
    struct Case
    {
        std::optional<EntrySort> sort;
        QString expected;
    };
    // Default trace: after the pins come the dated journals, newest date first (b and a on 03-05,
    // then d on 03-01), and the undated notes c and e come last. In every time-based sort, a and e
    // tie on both times and keep a before e in both directions.
    const Case cases[] = {
        {std::nullopt, u"p1 p2 b a d c e"_s},
        {EntrySort{u"editTime"_s, u"desc"_s}, u"p1 p2 c b d a e"_s},
        {EntrySort{u"editTime"_s, u"asc"_s}, u"p1 p2 a e d b c"_s},
        {EntrySort{u"createTime"_s, u"desc"_s}, u"p1 p2 a e d c b"_s},
        {EntrySort{u"createTime"_s, u"asc"_s}, u"p1 p2 b c d a e"_s},
        {EntrySort{u"createTime"_s, u"ASC"_s}, u"p1 p2 a e d c b"_s}, // only "asc" is ascending
        {EntrySort{u"name"_s, u"asc"_s}, u"p1 p2 b a d c e"_s},       // unknown key: default order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort ? QString(c.sort->key + u' ' + c.sort->direction).toStdString() : std::string("none"));
        EXPECT_EQ(ids(getEntries(db, 50, 0, std::nullopt, c.sort)).join(u' '), c.expected);
    }
    // Limit 2 at offset 2 in default order: the two pins fill the first page, so this page holds b
    // and a.
    EXPECT_EQ(ids(getEntries(db, 2, 2)), (QStringList{u"b"_s, u"a"_s}));
    // The "note" filter keeps pinned p1 ahead of c and e and drops p2, which is a journal.
    EXPECT_EQ(ids(getEntries(db, 50, 0, u"note"_s)), (QStringList{u"p1"_s, u"c"_s, u"e"_s}));
    EXPECT_EQ(getEntryCount(db), 7);
    // The 4 journals are p2, a, b and d; trashed t is counted only by the deleted-entry queries.
    EXPECT_EQ(getEntryCount(db, u"journal"_s), 4);
    EXPECT_EQ(getAllEntries(db, u"note"_s).size(), 3);
    EXPECT_EQ(ids(getPinnedEntries(db)), (QStringList{u"p1"_s, u"p2"_s}));
    EXPECT_EQ(getPinnedEntryCount(db), 2);
    EXPECT_EQ(ids(getDeletedEntries(db)), QStringList{u"t"_s});
    EXPECT_EQ(getDeletedEntryCount(db), 1);
}

TEST_F(EntryRepositoryTest, CreateWritesTheInitialBodyAndADirtyNeverPushedRow)
{
    const EntryRecord note = createEntry(db, clock, std::nullopt, u"note"_s, key);
    // The second entry gets a date, icon "star" and tag "work". The checks below show that the tag
    // is written into the initial body as a "#work" line under the empty title.
    const EntryRecord tagged = createEntry(db, clock, now(), u"journal"_s, key, u"star"_s, u"work"_s);
    EXPECT_EQ(readEntryContent(note, key), u"# \n"_s);
    EXPECT_EQ(body(tagged.id), u"# \n#work\n\n"_s);
    EXPECT_EQ(row(tagged.id), tagged);
    EXPECT_EQ(tagged.syncStatus, u"dirty"_s);
    EXPECT_EQ(tagged.createdAt, now());
    EXPECT_EQ(tagged.updatedAt, now());
    EXPECT_EQ(tagged.icon, u"star"_s);
    // A new row has no base time, pin, trash time or tag-index time; together with its dirty
    // status, this marks it as never pushed.
    EXPECT_FALSE(tagged.baseUpdatedAt || tagged.pinnedAt || tagged.deletedAt || tagged.tagsIndexedAt);
    // 36 characters, the length of a hyphenated 8-4-4-4-12 UUID string such as the id used in the
    // unknown-id test.
    EXPECT_EQ(tagged.id.size(), 36);
}

TEST_F(EntryRepositoryTest, EveryLocalChangeStampsUpdatedAtAndMarksDirty)
{
    insertRow(makeRow(u"e1"_s, u"old"_s, u"2024-01-01T00:00:00.000Z"_s));
    clock.advanceMs(1000);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::function<bool(const EntryRecord&)> check;
    };
    // The cases run in order on the same row, so unpin follows pin and restore follows trash. Each
    // check reads the stored row after the change.
    const Case cases[] = {
        {"content", [&] { updateEntryContent(db, clock, u"e1"_s, u"new"_s, key); },
         [&](const EntryRecord&) { return body(u"e1"_s) == u"new"; }},
        {"icon", [&] { updateEntryIcon(db, clock, u"e1"_s, u"book"_s); },
         [](const EntryRecord& r) { return r.icon == u"book"; }},
        {"date", [&] { updateEntryDate(db, clock, u"e1"_s, u"2024-02-03T04:05:06.000Z"_s); },
         [](const EntryRecord& r) { return r.date == u"2024-02-03T04:05:06.000Z"; }},
        {"date cleared", [&] { updateEntryDate(db, clock, u"e1"_s, std::nullopt); },
         [](const EntryRecord& r) { return !r.date; }},
        {"pin", [&] { pinEntry(db, clock, u"e1"_s); }, [&](const EntryRecord& r) { return r.pinnedAt == r.updatedAt; }},
        {"unpin", [&] { unpinEntry(db, clock, u"e1"_s); }, [](const EntryRecord& r) { return !r.pinnedAt; }},
        {"trash", [&] { softDeleteEntry(db, clock, u"e1"_s); },
         [](const EntryRecord& r) { return r.deletedAt == r.updatedAt; }},
        {"restore", [&] { restoreEntry(db, clock, u"e1"_s); }, [](const EntryRecord& r) { return r.isLive(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first resets the row to synced and moves the clock on 1000 ms. A dirty status
        // and updatedAt equal to now() can then come only from this case's change.
        db.run(u"UPDATE entries SET sync_status = 'synced'"_s);
        clock.advanceMs(1000);
        c.change();
        const EntryRecord r = row(u"e1"_s);
        EXPECT_EQ(r.updatedAt, now());
        EXPECT_EQ(r.syncStatus, u"dirty"_s);
        EXPECT_TRUE(c.check(r));
    }
}

// A clock that moves on each time it is read.
class TickingClock : public Clock
{
public:
    // Each read moves the time on 1 ms, so an operation that reads the clock twice stores two
    // different times. m_now is mutable so that const now() can advance it.
    QDateTime now() const override
    {
        m_now = m_now.addMSecs(1);
        return m_now;
    }
    // Returns the current time in milliseconds without advancing it.
    qint64 monotonicMs() const override { return m_now.toMSecsSinceEpoch(); }

private:
    mutable QDateTime m_now = QDateTime::fromString(u"2024-05-14T12:00:00.000Z"_s, Qt::ISODateWithMs);
};

TEST_F(EntryRepositoryTest, PinAndTrashStampTheirColumnAndUpdatedAtWithOneInstant)
{
    insertRow(makeRow(u"e"_s, u"x"_s, u"2024-01-01T00:00:00.000Z"_s));
    const TickingClock ticking;
    pinEntry(db, ticking, u"e"_s);
    // Equal values show that pinEntry read the clock once and wrote that one instant to both
    // pinnedAt and updatedAt; softDeleteEntry is held to the same rule below.
    EXPECT_EQ(row(u"e"_s).pinnedAt, row(u"e"_s).updatedAt);
    softDeleteEntry(db, ticking, u"e"_s);
    EXPECT_EQ(row(u"e"_s).deletedAt, row(u"e"_s).updatedAt);
}

TEST_F(EntryRepositoryTest, UnknownIdsChangeNothingAndRaiseNothing)
{
    insertRow(makeRow(u"e1"_s, u"body"_s, u"2024-01-01T00:00:00.000Z"_s));
    const QString ghost = u"00000000-0000-4000-8000-000000000000"_s;
    // The whole-database dump taken before the calls must match the one taken after, so no no-op
    // call writes anything, not even a timestamp or a dirty flag.
    const auto before = dump(db);
    EXPECT_FALSE(getEntryById(db, ghost));
    EXPECT_NO_THROW({
        updateEntryContent(db, clock, ghost, u"x"_s, key);
        updateEntryIcon(db, clock, ghost, u"x"_s);
        updateEntryDate(db, clock, ghost, u"2024-01-01"_s);
        pinEntry(db, clock, ghost);
        unpinEntry(db, clock, ghost);
        softDeleteEntry(db, clock, ghost);
        restoreEntry(db, clock, ghost);
        permanentlyDeleteEntry(db, clock, ghost);
        clearPendingDeletion(db, ghost);
        EXPECT_FALSE(pinMoveUp(db, clock, ghost));
        EXPECT_FALSE(pinMoveDown(db, clock, ghost));
        EXPECT_FALSE(getPinnedNeighbor(db, ghost, PinDirection::Up));
    });
    EXPECT_EQ(dump(db), before);
    // duplicateEntry is the only call here that reports an unknown id. It throws Error with the id
    // in its message.
    try {
        duplicateEntry(db, clock, ghost, key);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), u"Entry "_s + ghost + u" not found"_s);
    }
}

TEST_F(EntryRepositoryTest, DuplicateOfATrashedPinnedEntryIsLiveAndUnpinned)
{
    EntryRecord source = makeRow(u"src"_s, u"# Title\nbody"_s, u"2024-01-01T00:00:00.000Z"_s);
    source.date = u"2024-01-01T12:00:00.000Z"_s;
    source.entryType = u"journal"_s;
    source.icon = u"star"_s;
    source.pinnedAt = u"2024-01-01T00:00:00.000Z"_s;
    source.deletedAt = u"2024-01-02T00:00:00.000Z"_s;
    insertRow(source);
    // The source is trashed and pinned; the copy must come out live, unpinned, dirty and newly
    // created, while keeping the source's date, type, icon and body.
    const EntryRecord copy = duplicateEntry(db, clock, u"src"_s, key);
    const EntryRecord stored = row(copy.id);
    EXPECT_NE(copy.id, u"src"_s);
    EXPECT_EQ(body(copy.id), u"# Title\nbody"_s);
    // The body reads back the same, but the stored blob differs from the source's, so the copy's
    // content is written anew rather than copied as stored text.
    EXPECT_NE(stored.encryptedBlob, source.encryptedBlob);
    EXPECT_EQ(stored.date, source.date);
    EXPECT_EQ(stored.entryType, u"journal"_s);
    EXPECT_EQ(stored.icon, u"star"_s);
    EXPECT_TRUE(stored.isLive());
    EXPECT_FALSE(stored.isPinned());
    EXPECT_EQ(stored.syncStatus, u"dirty"_s);
    EXPECT_EQ(stored.createdAt, now());
}

TEST_F(EntryRepositoryTest, UpdateEntryDateReadsADayKeyAsLocalMidnight)
{
    insertRow(makeRow(u"e1"_s, u"x"_s, u"2024-01-01T00:00:00.000Z"_s));
    // A bare day key is stored as the ISO text of that day's local midnight, not UTC midnight. An
    // impossible day such as 2024-02-30 throws Error for an existing row.
    updateEntryDate(db, clock, u"e1"_s, u"2024-03-10"_s);
    const QDateTime midnight = QDate(2024, 3, 10).startOfDay(Qt::LocalTime);
    EXPECT_EQ(row(u"e1"_s).date, toIsoTimestamp(midnight));
    EXPECT_THROW(updateEntryDate(db, clock, u"e1"_s, u"2024-02-30"_s), Error);
}

TEST_F(EntryRepositoryTest, EqualPinTimesListBySmallerIdAndMovingUpGivesBothFreshTimes)
{
    const QString t = u"2024-01-01T00:00:00.000Z"_s;
    for (const QString& id : {u"x1"_s, u"y1"_s}) {
        EntryRecord r = makeRow(id, id, t);
        r.pinnedAt = t;
        insertRow(r);
    }
    // With equal pin times, the smaller id lists first, so x1 is on top and cannot move up.
    EXPECT_EQ(getPinnedEntries(db).first().id, u"x1"_s);
    EXPECT_FALSE(pinMoveUp(db, clock, u"x1"_s)); // already on top
    EXPECT_TRUE(pinMoveUp(db, clock, u"y1"_s));
    const auto pinned = getPinnedEntries(db);
    EXPECT_EQ(pinned.at(0).id, u"y1"_s);
    // After the move, y1 holds the clock time plus 1 ms and x1 holds the clock time. The two times
    // come out distinct and correctly ordered even though the originals were equal, and both rows
    // are stamped as edits.
    EXPECT_EQ(pinned.at(0).pinnedAt, toIsoTimestamp(clock.now().addMSecs(1)));
    EXPECT_EQ(pinned.at(1).pinnedAt, now());
    EXPECT_EQ(pinned.at(0).syncStatus, u"dirty"_s);
    EXPECT_EQ(pinned.at(1).updatedAt, now());
}

TEST_F(EntryRepositoryTest, PinMovesSwapTimesWithinTheFilterAndNeverMoveTheTop)
{
    struct Pin
    {
        const char* id;
        const char* type;
        const char* pinned;
    };
    const Pin pins[] = {{"a", "note", "2024-01-04T00:00:00.000Z"},
                        {"b", "journal", "2024-01-03T00:00:00.000Z"},
                        {"c", "note", "2024-01-02T00:00:00.000Z"}};
    for (const auto& p : pins) {
        EntryRecord r = makeRow(QString::fromLatin1(p.id), u"x"_s, u"2024-01-01T00:00:00.000Z"_s);
        r.entryType = QString::fromLatin1(p.type);
        r.pinnedAt = QString::fromLatin1(p.pinned);
        insertRow(r);
    }
    // a carries "work", c carries the subtag "work/sub", and b carries "work_x". The work filter
    // below matches a and c but not b, so a similar-looking tag name does not count as under
    // "work".
    db.run(u"INSERT INTO entry_tags VALUES ('a', 'work'), ('c', 'work/sub'), ('b', 'work_x')"_s);
    const PinFilter notes{u"note"_s, std::nullopt};
    const PinFilter work{std::nullopt, u"work"_s};
    EXPECT_EQ(getPinnedNeighbor(db, u"c"_s, PinDirection::Up)->id, u"b"_s);
    EXPECT_EQ(getPinnedNeighbor(db, u"c"_s, PinDirection::Up, notes)->id, u"a"_s);
    EXPECT_EQ(getPinnedNeighbor(db, u"a"_s, PinDirection::Down, work)->id, u"c"_s);
    // The full pinned order is a (01-04), b (01-03), c (01-02), so c has no neighbour below.
    EXPECT_FALSE(getPinnedNeighbor(db, u"c"_s, PinDirection::Down));

    const auto before = dump(db);
    // a is the top of all pins, and c is the last note; both moves return false, and the dump
    // shows nothing was written.
    EXPECT_FALSE(pinMoveUp(db, clock, u"a"_s));
    EXPECT_FALSE(pinMoveDown(db, clock, u"c"_s, notes));
    EXPECT_EQ(dump(db), before);

    // Within the work filter, c's upper neighbour is a, not b. The two swap pin times, and b,
    // outside the filter, keeps its own.
    EXPECT_TRUE(pinMoveUp(db, clock, u"c"_s, work));
    EXPECT_EQ(row(u"c"_s).pinnedAt, u"2024-01-04T00:00:00.000Z"_s);
    EXPECT_EQ(row(u"a"_s).pinnedAt, u"2024-01-02T00:00:00.000Z"_s);
    EXPECT_EQ(row(u"b"_s).pinnedAt, u"2024-01-03T00:00:00.000Z"_s);
}

TEST_F(EntryRepositoryTest, AFailedPinSwapRollsBackBothRows)
{
    for (const auto& [id, pinned] : {std::pair{u"a"_s, u"2024-01-02T00:00:00.000Z"_s},
                                     std::pair{u"b"_s, u"2024-01-01T00:00:00.000Z"_s}}) {
        EntryRecord r = makeRow(id, u"x"_s, u"2024-01-01T00:00:00.000Z"_s);
        r.pinnedAt = pinned;
        insertRow(r);
    }
    // The trigger aborts any update to row a. Moving b up must update both a and b, so the throw,
    // together with the unchanged dump, shows that b's update was rolled back along with a's.
    db.run(u"CREATE TRIGGER fail_b BEFORE UPDATE ON entries WHEN NEW.id = 'a' "
           "BEGIN SELECT RAISE(ABORT, 'injected'); END"_s);
    const auto before = dump(db);
    EXPECT_THROW(pinMoveUp(db, clock, u"b"_s), Error);
    EXPECT_EQ(dump(db), before);
}

TEST_F(EntryRepositoryTest, PermanentDeletionQueuesOnlyEntriesTheBackendHeld)
{
    insertRow(makeRow(u"local"_s, u"x"_s, u"2024-01-01T00:00:00.000Z"_s, u"dirty"_s));
    insertRow(makeRow(u"synced"_s, u"x"_s, u"2024-01-01T00:00:00.000Z"_s, u"synced"_s));
    db.run(u"INSERT INTO entry_tags VALUES ('local', 't'), ('synced', 't')"_s);

    // The dirty row is removed without a queue row. The synced row is queued for deletion, and
    // both lose their entry_tags rows.
    permanentlyDeleteEntry(db, clock, u"local"_s);
    EXPECT_TRUE(getPendingDeletionIds(db).isEmpty());
    permanentlyDeleteEntry(db, clock, u"synced"_s);
    EXPECT_EQ(getPendingDeletionIds(db), QStringList{u"synced"_s});
    EXPECT_TRUE(isPendingDeletion(db, u"synced"_s));
    EXPECT_EQ(getEntryCount(db), 0);
    EXPECT_TRUE(db.all(u"SELECT * FROM entry_tags"_s).isEmpty());

    // Deleted again after it came back: one queue row with the new time.
    insertRow(makeRow(u"synced"_s, u"x"_s, u"2024-01-01T00:00:00.000Z"_s, u"synced"_s));
    // The same id deleted again a minute later leaves one queue row, whose queued_at moves to the
    // new time.
    clock.advanceMs(60000);
    permanentlyDeleteEntry(db, clock, u"synced"_s);
    const auto queue = db.all(u"SELECT * FROM pending_deletions"_s);
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue.first().value(u"queued_at"_s).toString(), now());

    clearPendingDeletion(db, u"synced"_s);
    EXPECT_FALSE(isPendingDeletion(db, u"synced"_s));
}

TEST_F(EntryRepositoryTest, MigratePlaintextEncryptsInPlaceKeepingUpdatedAt)
{
    for (const QString& id : {u"p1"_s, u"p2"_s}) {
        EntryRecord r;
        r.id = id;
        r.encryptedBlob = u"plain "_s + id;
        r.nonce = PLAINTEXT_NONCE.toString();
        r.updatedAt = u"2020-01-01T00:00:00.000Z"_s;
        r.syncStatus = u"synced"_s;
        insertRow(r);
    }
    EXPECT_EQ(readEntryContent(row(u"p1"_s), {}), u"plain p1"_s); // read as it is, no key needed
    // Returns how many rows were encrypted. Each row gets a real nonce and becomes dirty, yet
    // keeps its 2020 updatedAt, so the migration is not stamped as an edit. A second run finds no
    // plaintext rows and returns 0.
    EXPECT_EQ(migratePlaintextEntries(db, key), 2);
    for (const QString& id : {u"p1"_s, u"p2"_s}) {
        const EntryRecord r = row(id);
        EXPECT_NE(r.nonce, PLAINTEXT_NONCE);
        EXPECT_EQ(readEntryContent(r, key), u"plain "_s + id);
        EXPECT_EQ(r.syncStatus, u"dirty"_s);
        EXPECT_EQ(r.updatedAt, u"2020-01-01T00:00:00.000Z"_s);
    }
    EXPECT_EQ(migratePlaintextEntries(db, key), 0);
}

} // namespace
} // namespace penlet::store::test
