/*
 * Checks the ZIP archive that exportEntries builds from an encrypted store. It covers which
 * entries become files, their paths and list order, each file's front matter and body, the JSON
 * manifest written last, and format details such as deflate, DOS timestamps and UTF-8 flags that
 * other tools depend on. The Export fixture extends StoreTestDb with a three-thread pool and a
 * fixed export time. add inserts a row and indexes its tags, and exportAll runs a full export with
 * the fixture key. Archives are read back with readZipBytes, with libzip, and with unzip and
 * python3 where they are installed.
 */
#include "../store/StoreTestDb.h"
#include "core/crypto/Envelope.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/store/TagText.h"
#include "core/transfer/Exporter.h"
#include "core/transfer/Manifest.h"
#include "core/transfer/ZipReader.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <QThreadPool>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace penlet::transfer::test {
namespace {

class Export : public store::test::StoreTestDb
{
protected:
    // Thread pool handed to every export; the constructor limits it to three threads.
    QThreadPool pool;
    // A fixed UTC time with milliseconds keeps the manifest's exported_at field and the member
    // timestamps predictable.
    const QDateTime exportTime = QDateTime::fromString(u"2025-03-03T10:20:30.456Z"_s, Qt::ISODateWithMs);

    Export() { pool.setMaxThreadCount(3); }

    // Builds the row with makeRow, sets its type, date and icon, and then stores the tags
    // extracted from the text, so the front matter tag list has data to show.
    void add(const QString& id, const QString& type, const std::optional<QString>& date, const QString& text,
             const QString& updatedAt, const std::optional<QString>& icon = std::nullopt)
    {
        store::EntryRecord r = makeRow(id, text, updatedAt);
        r.entryType = type;
        r.date = date;
        r.icon = icon;
        insertRow(r);
        store::updateEntryTags(db, id, store::extractTags(text));
    }

    ExportArchive exportAll() { return exportEntries(db, key, exportTime, pool); }
};

// Returns the member's content decoded as UTF-8. A failed lookup returns the text <missing>, so it
// shows in the comparison instead of matching an empty file.
QString text(const QList<ArchiveMember>& members, const QString& path)
{
    for (const ArchiveMember& m : members) {
        if (m.path == path)
            return QString::fromUtf8(m.data);
    }
    return u"<missing>"_s;
}

TEST_F(Export, WritesEntryFilesInListOrderThenTheManifest)
{
    // The icon holds a quote and a backslash to test front matter escaping. The body's trailing
    // spaces and blank lines are trimmed, ending in a single newline.
    add(u"aaaaaaaa-1111-4000-8000-000000000001"_s, u"journal"_s, u"2024-05-14T21:30:00.000Z"_s,
        u"# Evening\nWalk #Work #a/b  \n\n"_s, u"2024-05-15T08:00:00.000Z"_s, u"st\"ar\\"_s);
    add(u"bbbbbbbb-2222-4000-8000-000000000002"_s, u"note"_s, std::nullopt, u"# Same Title\nx"_s,
        u"2024-05-10T00:00:00.000Z"_s, u"star"_s);
    // Two notes share the heading and the id prefix bbbbbbbb, so the second, older one gets the
    // suffix -2.
    add(u"bbbbbbbb-3333-4000-8000-000000000003"_s, u"note"_s, std::nullopt, u"# Same Title\ny"_s,
        u"2024-05-09T00:00:00.000Z"_s);
    // An undated journal entry is filed under notes/ even though its front matter still says
    // journal, and a heading with no words leaves # as its slug.
    add(u"cccccccc-4444-4000-8000-000000000004"_s, u"journal"_s, std::nullopt, u"# \n"_s,
        u"2024-05-08T00:00:00.000Z"_s);
    // A date that does not parse files the entry under journal/unknown, and with an empty body it
    // is named untitled.
    add(u"dddddddd-5555-4000-8000-000000000005"_s, u"journal"_s, u"someday"_s, u""_s,
        u"2024-05-07T00:00:00.000Z"_s);
    add(u"eeeeeeee-6666-4000-8000-000000000006"_s, u"note"_s, std::nullopt, u"trashed"_s,
        u"2024-05-06T00:00:00.000Z"_s);
    // The soft-deleted entry is left out, so the five live entries give a count of 5.
    store::softDeleteEntry(db, clock, u"eeeeeeee-6666-4000-8000-000000000006"_s);

    const ExportArchive archive = exportAll();
    const QStringList paths = {
        u"journal/unknown/dddddddd-untitled.md"_s, // dated entries first, date descending ("someday" >
                                                   // "2024…")
        u"journal/2024/05/2024-05-14-aaaaaaaa.md"_s,
        u"notes/bbbbbbbb-same-title.md"_s, // undated: update time descending
        u"notes/bbbbbbbb-same-title-2.md"_s,
        u"notes/cccccccc-#.md"_s,
    };
    EXPECT_EQ(archive.manifest.files, paths);
    EXPECT_EQ(archive.undecryptable, 0);

    const auto members = readZipBytes(archive.bytes);
    QStringList names;
    for (const ArchiveMember& m : members)
        names << m.path;
    // Members appear in the archive in manifest order, with penlet-export.json added last.
    EXPECT_EQ(names, paths + QStringList{u"penlet-export.json"_s});

    // created_at comes out equal to updated_at for these rows. The icon is double-quoted with its
    // quote and backslash escaped, and the tag list keeps the case of Work.
    EXPECT_EQ(text(members, paths[1]),
              u"---\npenlet_id: aaaaaaaa-1111-4000-8000-000000000001\npenlet_type: journal\n"
              "penlet_date: 2024-05-14T21:30:00.000Z\npenlet_created_at: 2024-05-15T08:00:00.000Z\n"
              "penlet_updated_at: 2024-05-15T08:00:00.000Z\npenlet_icon: \"st\\\"ar\\\\\"\n"
              "penlet_tags: [Work, a/b]\n---\n# Evening\nWalk #Work #a/b\n"_s);
    // With no date, icon or tags, those front matter keys are omitted entirely, and the blank
    // heading is written as a bare #.
    EXPECT_EQ(text(members, paths[4]),
              u"---\npenlet_id: cccccccc-4444-4000-8000-000000000004\npenlet_type: journal\n"
              "penlet_created_at: 2024-05-08T00:00:00.000Z\n"
              "penlet_updated_at: 2024-05-08T00:00:00.000Z\n---\n#\n"_s);
    // The manifest uses two-space indentation and a fixed key order, and count equals the number
    // of listed files, which excludes the manifest itself.
    EXPECT_EQ(
        text(members, u"penlet-export.json"_s),
        u"{\n  \"format\": \"penlet-export\",\n  \"version\": 1,\n  \"exported_at\": "
        u"\"2025-03-03T10:20:30.456Z\",\n"
        "  \"app_version\": \"1.2.1\",\n  \"count\": 5,\n  \"files\": [\n"
        "    \"journal/unknown/dddddddd-untitled.md\",\n    \"journal/2024/05/2024-05-14-aaaaaaaa.md\",\n"
        "    \"notes/bbbbbbbb-same-title.md\",\n    \"notes/bbbbbbbb-same-title-2.md\",\n"
        "    \"notes/cccccccc-#.md\"\n  ]\n}"_s);
}

TEST_F(Export, MembersAreDeflatedStampedAndFlaggedUtf8)
{
    // A non-ASCII heading yields a non-ASCII file name, and 3,000 repeated letters make
    // compression visible in the archive size.
    add(u"aaaaaaaa-1111-4000-8000-000000000001"_s, u"note"_s, std::nullopt,
        u"# Café\n"_s + QString(3000, u'z'), u"2024-05-15T08:00:00.000Z"_s);
    add(u"bbbbbbbb-1111-4000-8000-000000000001"_s, u"note"_s, std::nullopt, u"# Plain\n"_s,
        u"2024-05-14T08:00:00.000Z"_s);
    const ExportArchive archive = exportAll();

    zip_error_t error;
    zip_error_init(&error);
    // With freep set to 0, libzip borrows the archive bytes without taking ownership, and
    // ZIP_CHECKCONS adds consistency checks when the archive is opened.
    zip_source_t* source =
        zip_source_buffer_create(archive.bytes.constData(), zip_uint64_t(archive.bytes.size()), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_TRUE(zip) << zip_error_strerror(&error);
    const QDateTime stamped = exportTime.toLocalTime();
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(zip, zip_uint64_t(i), 0, &st), 0);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
        // DOS times have two-second steps and no zone: the local wall time of the export.
        EXPECT_LE(std::abs(QDateTime::fromSecsSinceEpoch(st.mtime).secsTo(stamped)), 2) << st.name;
    }
    zip_close(zip);

    // General-purpose bit 11 in every central-directory header: set only for the non-ASCII name.
    QList<bool> utf8Flags;
    // Walks the raw bytes from one central-directory signature to the next and reads the
    // little-endian flag word 8 bytes after each signature. The expected order is the Café file,
    // the plain file, then the ASCII manifest.
    for (qsizetype at = archive.bytes.indexOf("PK\x01\x02"); at >= 0;
         at = archive.bytes.indexOf("PK\x01\x02", at + 4))
        utf8Flags << bool(qFromLittleEndian<quint16>(archive.bytes.constData() + at + 8) & 0x0800);
    EXPECT_EQ(utf8Flags, (QList<bool>{true, false, false}));
    // Level 6 deflates the 3,000 repeated letters to a few bytes.
    EXPECT_LT(archive.bytes.size(), 1200);
}

TEST_F(Export, CountsEntriesThatCannotBeDecryptedAndExportsBeyondTenThousand)
{
    db.transaction([&] {
        for (int i = 0; i < 10'005; ++i) {
            store::EntryRecord r;
            // The index is zero-padded to eight digits, so each id has a distinct prefix and no
            // two file names collide.
            r.id = u"%1-0000-4000-8000-000000000000"_s.arg(i, 8, 10, QChar(u'0'));
            r.entryType = u"note"_s;
            r.encryptedBlob = u"# Note %1"_s.arg(i);
            r.nonce = u"PLAINTEXT"_s;
            r.updatedAt = u"2024-01-01T00:00:00.000Z"_s;
            insertRow(r);
        }
    });
    // One row is encrypted with otherKey and cannot be opened with the fixture key. It is counted
    // in undecryptable and left out of count, while the archive holds 10,006 members: 10,005 files
    // plus the manifest.
    store::EntryRecord foreign =
        makeRow(u"ffffffff-0000-4000-8000-000000000000"_s, u"other key"_s, u"2024-01-02T00:00:00.000Z"_s);
    const auto envelope = crypto::encrypt(u"other key"_s, otherKey);
    foreign.encryptedBlob = envelope.ciphertext;
    foreign.nonce = envelope.nonce;
    insertRow(foreign);

    const ExportArchive archive = exportAll();
    EXPECT_EQ(archive.manifest.count, 10'005);
    EXPECT_EQ(archive.undecryptable, 1);
    EXPECT_EQ(readZipBytes(archive.bytes).size(), 10'006);
}

TEST_F(Export, PathsStayUniqueAcrossReadBatches)
{
    // Entries are read a few hundred at a time: a path taken in an early batch must still count
    // when the same heading and id prefix come back in a later one.
    constexpr int COUNT = 1'201;
    db.transaction([&] {
        for (int i = 0; i < COUNT; ++i) {
            store::EntryRecord r;
            // Every id shares the prefix aaaaaaaa and differs only in its zero-padded last group,
            // so every entry competes for the same notes/aaaaaaaa-same path.
            r.id = u"aaaaaaaa-0000-4000-8000-%1"_s.arg(i, 12, 10, QChar(u'0'));
            r.entryType = u"note"_s;
            r.encryptedBlob = u"# Same\n"_s + QString::number(i);
            r.nonce = u"PLAINTEXT"_s;
            r.updatedAt = u"2024-01-01T00:00:00.000Z"_s;
            insertRow(r);
        }
    });
    const ExportArchive archive = exportAll();
    // The first entry takes the bare name and each later one the next suffix, from -2 up to -1201.
    QStringList expected = {u"notes/aaaaaaaa-same.md"_s};
    for (int n = 2; n <= COUNT; ++n)
        expected << u"notes/aaaaaaaa-same-%1.md"_s.arg(n);
    EXPECT_EQ(archive.manifest.files, expected);
    const auto members = readZipBytes(archive.bytes);
    ASSERT_EQ(members.size(), COUNT + 1);
    // List order (same update time: id ascending) survives the batches.
    EXPECT_TRUE(text(members, expected.last()).endsWith(u"# Same\n1200\n"_s));
}

TEST_F(Export, StandardToolsOpenTheArchive)
{
    // A non-ASCII note heading and a dated journal entry give the outside tools both a UTF-8 file
    // name and a nested journal path to open.
    add(u"aaaaaaaa-1111-4000-8000-000000000001"_s, u"note"_s, std::nullopt, u"# Ünïcödé 日本\nbody"_s,
        u"2024-05-15T08:00:00.000Z"_s);
    add(u"bbbbbbbb-1111-4000-8000-000000000001"_s, u"journal"_s, u"2024-05-14T21:30:00.000Z"_s, u"# Day\n"_s,
        u"2024-05-14T08:00:00.000Z"_s);
    const ExportArchive archive = exportAll();
    QFile file(dir.filePath(u"export.zip"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archive.bytes);
    file.close();

    const QString unzip = QStandardPaths::findExecutable(u"unzip"_s);
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    // The test is skipped only when neither tool exists; each tool that is available runs on its
    // own.
    if (unzip.isEmpty() && python.isEmpty())
        GTEST_SKIP() << "neither unzip nor python3 is installed";
    if (!unzip.isEmpty()) {
        QProcess p;
        // unzip -t checks every member's data without extracting and exits with 0 when all members
        // pass.
        p.start(unzip, {u"-t"_s, file.fileName()});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }
    if (!python.isEmpty()) {
        QProcess p;
        // testzip returns None when every member's CRC matches. Each member must use deflate, and
        // names are printed one per line in archive order.
        p.start(python, {u"-c"_s,
                         u"import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "for i in z.infolist():\n"
                         "    assert i.compress_type == zipfile.ZIP_DEFLATED\n"
                         "    print(i.filename)\n"_s,
                         file.fileName()});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Only the expected text is put in NFKD form, so the stored names must already be
        // decomposed, with ü written as u plus a combining mark.
        EXPECT_EQ(
            QString::fromUtf8(p.readAllStandardOutput()),
            u"journal/2024/05/2024-05-14-bbbbbbbb.md\nnotes/aaaaaaaa-ünïcödé-日本.md\npenlet-export.json\n"_s
                .normalized(QString::NormalizationForm_KD));
    }
}

// The manifest's strings are written as JSON.stringify writes them: a letter escape where JSON has
// one, other control characters and lone surrogates as \u escapes, everything else as it is.
TEST(ManifestJson, WritesStringsAsJsonStringifyDoes)
{
    // A valid high-low surrogate pair forming one character, which must pass through unescaped.
    const QString smile = QString(QChar(0xd83d)) + QChar(0xde00);
    const struct
    {
        QString name;
        QString written;
    } cases[] = {
        {u"a\"b\\c/d"_s, u"\"a\\\"b\\\\c/d\""_s},
        {u"\b\f\n\r\t"_s, u"\"\\b\\f\\n\\r\\t\""_s},
        {QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f), u"\"\\u0001\\u001f"_s + QChar(0x7f) + u'"'},
        {smile + u"\u2028é"_s, u'"' + smile + u"\u2028é\""_s},
        {QString(QChar(0xd83d)) + u'x' + QChar(0xde00), u"\"\\ud83dx\\ude00\""_s},
    };
    for (const auto& c : cases) {
        // Builds a manifest with a single file name, so the files array holds exactly the case
        // under test.
        const QString json = QString::fromUtf8(manifestJson(buildManifest({c.name}, u"t"_s)));
        EXPECT_TRUE(json.contains(u"\"files\": [\n    "_s + c.written + u"\n  ]"_s)) << json.toStdString();
    }
}

} // namespace
} // namespace penlet::transfer::test
