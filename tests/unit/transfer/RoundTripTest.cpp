/*
 * Checks that entries exported from one store and imported into a second come back with the same
 * type, date, tags and text. It also checks that foreign or damaged archives, cancelling and
 * failed writes leave the target store in a known state. The Transfer fixture writes entries into
 * the fixture's source store with addEntry and exports them with exportEntries. It then parses the
 * bytes with prepareImport and writes them into a freshly migrated target store through
 * importInto. restored reads either store back as Restored values, and afterRoundTrip and byText
 * shape the source side into what the import must yield. Archives from buildZip supply inputs the
 * exporter never writes.
 */
#include "TestZip.h"

#include "../store/StoreTestDb.h"
#include "core/entries/TextTrim.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/Migrations.h"
#include "core/store/TagIndex.h"
#include "core/store/TagText.h"
#include "core/transfer/Exporter.h"
#include "core/transfer/ImportPreparation.h"
#include "core/transfer/ImportRunner.h"
#include "support/QtPrinters.h"

#include <QThreadPool>

#include <climits>

using namespace Qt::StringLiterals;

namespace penlet::transfer::test {
namespace {

// One entry as read back from a store; the defaulted equality lets whole lists of them be checked
// in a single EXPECT_EQ.
struct Restored
{
    QString type;
    // Empty for an undated entry.
    std::optional<QString> date;
    QStringList tags;
    QString text;
    friend bool operator==(const Restored&, const Restored&) = default;
};

// The source store is the fixture's; imports go into a second, fresh store.
class Transfer : public store::test::StoreTestDb
{
protected:
    // Members initialise in declaration order, so the directory exists before targetConn opens a
    // file in it, and target can bind to *targetConn.
    penlet::test::TempDir targetDir;
    std::unique_ptr<bridge::Connection> targetConn =
        bridge::Connection::open(targetDir.filePath(u"penlet.db"_s));
    bridge::Connection& target = *targetConn;
    // One pool shared by the export, the pooled prepareImport and every import in a test.
    QThreadPool pool;

    // The target schema is built before any test body runs, so imports always write into an empty,
    // migrated store.
    Transfer() { store::runMigrations(target); }

    QString addEntry(const QString& type, const std::optional<QString>& date, const QString& text,
                     const std::optional<QString>& icon = std::nullopt)
    {
        // Tags come from the text's own hashtags, so the source index matches what the text says.
        const store::EntryRecord e = store::createEntry(db, clock, date, type, key, icon);
        store::updateEntryContent(db, clock, e.id, text, key);
        store::updateEntryTags(db, e.id, store::extractTags(text));
        // Moves the clock one second per entry, so every source entry has its own creation time
        // and the source list order does not fall back to ids.
        clock.advanceMs(1000);
        return e.id;
    }

    // Reads every entry (limit INT_MAX, offset 0) in one query. It then fetches the tags of all
    // ids in one call and decrypts each text with the fixture key; an entry with no tags gets an
    // empty list from value().
    QList<Restored> restored(bridge::Connection& c)
    {
        QList<Restored> all;
        const auto rows = store::getEntries(c, INT_MAX, 0);
        QStringList ids;
        for (const auto& r : rows)
            ids << r.id;
        const auto tags = store::getTagsByEntry(c, ids);
        for (const auto& r : rows)
            all.append({r.entryType, r.date, tags.value(r.id), store::readEntryContent(r, key)});
        return all;
    }

    // Defaults to filing daily notes as journal entries, with no cancel flag and no progress
    // callback; the fixture pool is always passed.
    ImportResult importInto(const PreparedImport& prepared, DailyChoice choice = DailyChoice::Journal,
                            const std::atomic<bool>* cancel = nullptr,
                            std::function<void(int, int)> progress = {})
    {
        return runImport(target, clock, prepared,
                         ImportOptions{key, choice, cancel, std::move(progress), &pool});
    }
};

// Imported entries share one creation time, so their list order falls back to random ids.
QList<Restored> byText(QList<Restored> list)
{
    // Sorting by text alone is enough because every library in these tests has distinct texts;
    // std::sort is not stable, so equal texts would compare in any order.
    std::sort(list.begin(), list.end(), [](const Restored& a, const Restored& b) { return a.text < b.text; });
    return list;
}

// What an export and import give back: leading and trailing blanks go, and the tags are appended
// as a line of hashtags.
QList<Restored> afterRoundTrip(const QList<Restored>& originals)
{
    // Example: "# Undated journal\nno date #solo" with tags {"solo"} has no outer blanks and
    // becomes "# Undated journal\nno date #solo\n\n#solo\n".
    QList<Restored> expected;
    for (const Restored& original : originals) {
        Restored e = original;
        e.text = entries::trimBlank(original.text);
        // An untagged entry gets no hashtag line, only the final newline.
        if (!original.tags.isEmpty())
            e.text += u"\n\n#"_s + original.tags.join(u" #"_s);
        e.text += u'\n';
        expected << e;
    }
    return expected;
}

// Maps each skip reason's name to its count, so a test compares every skip at once and an
// unexpected reason fails the comparison.
std::map<QString, int> countsOf(const ImportResult& result)
{
    std::map<QString, int> counts;
    for (const SkipCount& s : result.skipsByReason)
        counts[skipReasonName(s.reason)] = s.count;
    return counts;
}

TEST_F(Transfer, ExportThenImportRestoresTypeDateTagsAndText)
{
    // Each row is type, date, text and icon. The rows cover a full timestamp, no date, a bare
    // date, an unparseable date, non-ASCII text, CRLF line ends, an icon holding a quote and a
    // backslash, and text that looks like frontmatter. They also cover leading blank lines, an
    // empty heading, two entries with the same title and a hashtag inside a code fence.
    const QList<std::tuple<QString, std::optional<QString>, QString, std::optional<QString>>> library = {
        {u"journal"_s, u"2024-05-14T21:30:00.000Z"_s, u"# Evening\nWalk with #Work and #a/b.\n"_s,
         std::nullopt},
        {u"journal"_s, std::nullopt, u"# Undated journal\nno date #solo"_s, std::nullopt},
        {u"journal"_s, u"2024-03-01"_s, u"# Ünïcödé 日本 😀\nnaïve café\n"_s, std::nullopt},
        {u"journal"_s, u"not a date"_s, u"text without heading"_s, std::nullopt},
        {u"note"_s, std::nullopt, u"# Windows\r\nline two\r\n#crlf\r\n"_s, u"st\"ar\\"_s},
        {u"note"_s, std::nullopt, u"---\ntitle: fake\ntags: [x]\n---\nbody after a rule #work"_s,
         std::nullopt},
        {u"note"_s, std::nullopt, u"  \n  indented start\n"_s, u"star"_s},
        {u"note"_s, std::nullopt, u"# \n"_s, std::nullopt},
        {u"note"_s, std::nullopt, u"# Same\nA"_s, std::nullopt},
        {u"note"_s, std::nullopt, u"# Same\nB"_s, std::nullopt},
        {u"note"_s, std::nullopt, u"```\n#fenced stays untagged\n```\n"_s, std::nullopt},
    };
    for (const auto& [type, date, text, icon] : library)
        addEntry(type, date, text, icon);

    // A fixed export time keeps the archive independent of the fixture clock.
    const ExportArchive archive =
        exportEntries(db, key, QDateTime::fromString(u"2025-03-03T10:00:00.000Z"_s, Qt::ISODateWithMs), pool);
    const PreparedImport prepared = prepareImport(archive.bytes);
    ASSERT_TRUE(prepared.manifest);
    // None of these exported files counts as a daily note, so the daily choice cannot change the
    // result.
    EXPECT_EQ(prepared.dailyMatchCount, 0);
    const ImportResult result = importInto(prepared);
    EXPECT_EQ(result.imported, library.size());
    // The only skip is the archive's own manifest member, counted once.
    EXPECT_EQ(countsOf(result), (std::map<QString, int>{{u"manifest_skipped"_s, 1}}));

    // Both sides are sorted, since imported entries share a creation time and their order is not
    // fixed.
    EXPECT_EQ(byText(restored(target)), byText(afterRoundTrip(restored(db))));
}

TEST_F(Transfer, AGeneratedLibraryOfAThousandEntriesSurvivesTheRoundTrip)
{
    // Every kind of entry that has tripped a serialiser, many times over, so that paths collide and
    // the archive holds more than a handful of members.
    const QDateTime start = QDateTime::fromString(u"2023-12-31T23:30:00.000Z"_s, Qt::ISODateWithMs);
    // i % 8 cycles through eight kinds, 125 entries each. Every text includes n, so texts stay
    // distinct and byText has no ties.
    for (int i = 0; i < 1000; ++i) {
        const QString n = QString::number(i);
        switch (i % 8) {
        case 0:
            // Dates step an hour at a time from the last half hour of 2023, so they cross a year
            // boundary; the tags cycle through t0 to t12.
            addEntry(u"journal"_s, toIsoTimestamp(start.addSecs(i * 3600)),
                     u"# Day "_s + n + u"\n#work/alpha #t"_s + QString::number(i % 13));
            break;
        case 1:
            addEntry(u"journal"_s, std::nullopt, u"Undated "_s + n + u" #solo"_s);
            break;
        case 2:
            addEntry(u"note"_s, std::nullopt,
                     u"# Ünïcödé 日本 😀 "_s + n + u"\nnaïve café\u00a0\u2028 #café"_s);
            break;
        case 3:
            addEntry(u"note"_s, std::nullopt, u"# Windows\r\nline "_s + n + u"\r\n#crlf\r\n"_s,
                     u"st\"ar\\"_s);
            break;
        case 4:
            addEntry(u"note"_s, std::nullopt,
                     u"---\ntitle: \"fake: "_s + n + u"\"\ntags: [x]\n---\nafter a rule #work"_s);
            break;
        case 5:
            addEntry(u"note"_s, std::nullopt, u"```\n#fenced "_s + n + u"\n```\n\t tab-led\n"_s, u"\\"_s);
            break;
        case 6:
            addEntry(u"journal"_s, toIsoTimestamp(start.addDays(i)), u"  \n  indented "_s + n + u"\n"_s);
            break;
        default:
            // 125 entries titled "Same", so their export paths collide and need unique suffixes.
            addEntry(u"note"_s, std::nullopt, u"# Same\n"_s + n);
        }
    }
    // Exported at the fixture clock's time, which has moved 1000 seconds during the loop.
    const ExportArchive archive = exportEntries(db, key, clock.now(), pool);
    // Parsed on the pool: the files still come in archive order.
    const PreparedImport prepared = prepareImport(archive.bytes, &pool);
    ASSERT_TRUE(prepared.manifest);
    // The manifest count covers every entry, and the loop below checks the file order too.
    EXPECT_EQ(prepared.manifest->count, 1000);
    QStringList order;
    for (const ImportFile& file : prepared.files)
        order << file.member.path;
    // Pooled parsing must keep the manifest's order, not the order in which the jobs finish.
    EXPECT_EQ(order, archive.manifest.files);
    const ImportResult result = importInto(prepared);
    EXPECT_EQ(result.imported, 1000);
    EXPECT_EQ(countsOf(result), (std::map<QString, int>{{u"manifest_skipped"_s, 1}}));
    EXPECT_EQ(byText(restored(target)), byText(afterRoundTrip(restored(db))));
}

TEST_F(Transfer, ForeignFilesGetFolderTagsAndDailyNotesFollowTheChoice)
{
    // Covers a daily note, a file name ending in a 32-character hex suffix, an invalid UTF-8 byte
    // and frontmatter that never closes.
    const QByteArray zip = buildZip({
        {"Daily/2024-01-15.md", "# Monday\nran"},
        {"Work Stuff/Project Plan 0123456789abcdef0123456789abcdef.md", "Steps #todo"},
        {"Work Stuff/bad-utf8.md", "caf\xC3 ok"},
        {"notes/open.md", "---\ntitle: never closed\n"},
    });
    const PreparedImport prepared = prepareImport(zip);
    // Only the dated file under Daily counts as a daily note.
    EXPECT_EQ(prepared.dailyMatchCount, 1);

    // The same prepared import is run once per choice, so it must be reusable.
    for (const DailyChoice choice : {DailyChoice::Journal, DailyChoice::Notes}) {
        // Tags are cleared before the entries, so each pass starts from an empty target.
        target.run(u"DELETE FROM entry_tags"_s);
        target.run(u"DELETE FROM entries"_s);
        const ImportResult result = importInto(prepared, choice);
        EXPECT_EQ(result.imported, 4);
        EXPECT_EQ(result.skipped, 0);
        QList<Restored> all = byText(restored(target));
        const bool journal = choice == DailyChoice::Journal;
        // Each folder becomes a slugged tag ("Work Stuff" to "Work-Stuff"), and a file without an
        // H1 gets one from its name, with the hex suffix dropped. A journal daily note is dated at
        // noon UTC of its file name's day; as a note it has no date.
        const QList<Restored> expected = {
            {journal ? u"journal"_s : u"note"_s,
             journal ? std::optional(u"2024-01-15T12:00:00.000Z"_s) : std::nullopt,
             {u"Daily"_s},
             u"# Monday\nran\n\n#Daily\n"_s},
            {u"note"_s, {}, {u"Work-Stuff"_s}, u"# Project Plan\n\nSteps #todo\n\n#Work-Stuff\n"_s},
            {u"note"_s, {}, {u"Work-Stuff"_s}, u"# bad-utf8\n\ncaf\uFFFD ok\n\n#Work-Stuff\n"_s},
            {u"note"_s, {}, {u"notes"_s}, u"# open\n\n---\ntitle: never closed\n\n#notes\n"_s},
        };
        // The index holds the item's tags and the body's own hashtags.
        for (Restored& r : all)
            r.tags.removeAll(u"todo"_s);
        // The stream message names the choice that failed.
        EXPECT_EQ(all, expected) << (journal ? "journal" : "notes");
    }
}

TEST_F(Transfer, NativeFilesWithoutFrontmatterAreSkippedAndUnsafeMembersVanish)
{
    // The manifest is stored under a differently cased name, so the case rule below is tested.
    const QByteArray manifest =
        R"({"format": "penlet-export", "version": 9, "files": ["notes/ok.md", "notes/bad.md"]})";
    // The escaping path and the 256-byte segment are dropped by the reader, so they show up in no
    // skip count.
    const QByteArray zip = buildZip({
        {"notes/ok.md", "---\npenlet_type: note\n---\n# Ok\n"},
        {"notes/bad.md", "---\npenlet_type: note\n# never closed\n"},
        {"../escape.md", "# Escape"},
        {"a/" + QByteArray(256, 'x') + ".md", "# Long"},
        {"Penlet-Export.JSON", manifest},
    });
    const PreparedImport prepared = prepareImport(zip);
    ASSERT_TRUE(prepared.manifest);
    // A manifest version other than what the exporter writes is still read.
    EXPECT_EQ(prepared.manifest->version.toInt(), 9);
    const ImportResult result = importInto(prepared);
    // Only notes/ok.md has closed frontmatter.
    EXPECT_EQ(result.imported, 1);
    // Only the exact name "penlet-export.json" is skipped as the manifest; in another case it is
    // found as the manifest but listed as a JSON file of no known format.
    EXPECT_EQ(countsOf(result),
              (std::map<QString, int>{{u"malformed_frontmatter"_s, 1}, {u"unknown_json_format"_s, 1}}));
    EXPECT_EQ(restored(target).size(), 1);
}

TEST_F(Transfer, CancelKeepsWhatWasWrittenAndAFailedEntryLeavesNothing)
{
    // Ten one-line files without frontmatter, each imported as its own entry.
    QList<RawMember> files;
    for (int i = 0; i < 10; ++i)
        files.append({"n" + QByteArray::number(i) + ".md", "text " + QByteArray::number(i)});
    const PreparedImport prepared = prepareImport(buildZip(files));

    // The flag is raised from inside the progress callback after the third entry, so the runner
    // must check it between entries.
    std::atomic<bool> cancel = false;
    QList<std::pair<int, int>> progress;
    const ImportResult result = importInto(prepared, DailyChoice::Journal, &cancel, [&](int done, int total) {
        progress.append({done, total});
        if (done == 3)
            cancel = true;
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(result.total, 10);
    // Progress stops at the cancel: no report for entries that were never written.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 10}, {2, 10}, {3, 10}}));
    EXPECT_EQ(store::getEntryCount(target), 3);

    // Writing the index of one file fails: that entry is rolled back whole and counted, while the
    // entries around it, committed in batches, stay.
    target.run(u"DELETE FROM entries"_s);
    // The trigger aborts any tag row 'boom', so the failure lands after the entry row itself was
    // written.
    target.run(u"CREATE TRIGGER refuse BEFORE INSERT ON entry_tags WHEN NEW.tag = 'boom' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    QList<RawMember> many;
    for (int i = 0; i < 250; ++i)
        many.append({"f" + QByteArray::number(i) + ".md", i == 120 ? "#boom" : "#fine"});
    const ImportResult partial = importInto(prepareImport(buildZip(many)));
    EXPECT_EQ(partial.imported, 249);
    // The refused write is counted under parse_error.
    EXPECT_EQ(countsOf(partial), (std::map<QString, int>{{u"parse_error"_s, 1}}));
    EXPECT_EQ(target.first(u"SELECT COUNT(*) AS n FROM entries"_s)->value(u"n"_s).toInt(), 249);
    // Exactly 249 'fine' rows: the failed entry left no tags and no entry row.
    EXPECT_EQ(
        target.first(u"SELECT COUNT(*) AS n FROM entry_tags WHERE tag = 'fine'"_s)->value(u"n"_s).toInt(),
        249);
}

// Over several batches the next batch is sealed on the pool while one is written: a cancel in the
// second batch (with the third being sealed) stops at once, progress counts up without a gap, and
// exactly the entries reported stay, in archive order; the same without a pool.
TEST_F(Transfer, CancelInALaterBatchStopsAtTheEntryWrittenWithAndWithoutAPool)
{
    // Zero-padded names (n0000 to n1299) make archive order match numeric order, and 1300 files
    // span several batches.
    QList<RawMember> files;
    for (int i = 0; i < 1300; ++i)
        files.append(
            {"n" + QByteArray::number(i).rightJustified(4, '0') + ".md", "text " + QByteArray::number(i)});
    const PreparedImport prepared = prepareImport(buildZip(files));
    // The second pass uses no pool, so batches are sealed on the calling thread.
    for (QThreadPool* withPool : {&pool, static_cast<QThreadPool*>(nullptr)}) {
        // Tags every failure with the pass it came from.
        SCOPED_TRACE(withPool ? "pool" : "no pool");
        target.run(u"DELETE FROM entries"_s);
        std::atomic<bool> cancel = false;
        int expected = 0;
        bool inOrder = true;
        const ImportResult result =
            runImport(target, clock, prepared,
                      ImportOptions{key, DailyChoice::Journal, &cancel,
                                    [&](int done, int total) {
                                        // Once one callback is out of sequence or reports another
                                        // total, inOrder stays false for the rest of the run.
                                        inOrder = inOrder && done == ++expected && total == 1300;
                                        // 700 lies inside the second batch, per the comment above.
                                        if (done == 700)
                                            cancel = true;
                                    },
                                    withPool});
        EXPECT_TRUE(inOrder);
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.imported, 700);
        EXPECT_EQ(store::getEntryCount(target), 700);
        // The highest rowid is the last entry written. Its text ending in "text 699", the 700th
        // file, shows the entries went in archive order and nothing after the cancel stayed.
        const auto last = target.first(u"SELECT MAX(rowid) AS r FROM entries"_s)->value(u"r"_s);
        const auto row = target.first(u"SELECT id FROM entries WHERE rowid = ?"_s, {last});
        const QString lastText =
            store::readEntryContent(*store::getEntryById(target, row->value(u"id"_s).toString()), key);
        EXPECT_TRUE(lastText.endsWith(u"\ntext 699\n"_s)) << lastText.toStdString();
    }
}

// When even removing a half-written entry fails, its batch is rolled back rather than committed
// with a partial entry: the entries before it in the batch are counted as lost, the ones after it
// start a new batch and stay.
TEST_F(Transfer, AnEntryThatCannotBeRemovedCostsItsBatchNeverLeavesAPartialEntry)
{
    // The first trigger makes file 120's tag write fail. The second refuses every delete from
    // entries, so the half-written entry cannot be removed.
    target.run(u"CREATE TRIGGER refuse_tag BEFORE INSERT ON entry_tags WHEN NEW.tag = 'boom' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    target.run(u"CREATE TRIGGER refuse_removal BEFORE DELETE ON entries "
               "BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
    QList<RawMember> files;
    for (int i = 0; i < 250; ++i)
        files.append({"f" + QByteArray::number(i) + ".md", i == 120 ? "#boom" : "#fine"});
    const ImportResult result = importInto(prepareImport(buildZip(files)));
    // Files 121 to 249 start a new batch: 250 - 121 = 129 entries remain.
    EXPECT_EQ(result.imported, 129);
    // 121 lost: the 120 rolled-back entries before it plus the failing one.
    EXPECT_EQ(countsOf(result), (std::map<QString, int>{{u"parse_error"_s, 121}}));
    EXPECT_EQ(store::getEntryCount(target), 129);
    EXPECT_EQ(
        target.first(u"SELECT COUNT(*) AS n FROM entry_tags WHERE tag = 'fine'"_s)->value(u"n"_s).toInt(),
        129);
    // The rollback closed the transaction rather than leaving it open.
    EXPECT_FALSE(target.inTransaction());
}

} // namespace
} // namespace penlet::transfer::test
