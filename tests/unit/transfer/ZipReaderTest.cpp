/*
 * Tests readZipBytes on archives from buildZip and on one written by Python's zipfile module. The
 * tests cover member order and contents, names dropped without error, how names are decoded, the
 * per-member and total size limits, and failures that carry a message. failureOf turns the thrown
 * Error into its message, so a case can be checked in a table.
 */
#include "TestZip.h"

#include "core/common/Error.h"
#include "core/transfer/TransferLimits.h"
#include "core/transfer/ZipReader.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::transfer::test {
namespace {

QStringList pathsOf(const QList<ArchiveMember>& members)
{
    QStringList paths;
    for (const ArchiveMember& m : members)
        paths << m.path;
    return paths;
}

// The message readZipBytes fails with, or "" when it does not fail.
QString failureOf(const QByteArray& zip)
{
    // Any exception other than Error is not caught and fails the test.
    try {
        readZipBytes(zip);
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

TEST(ZipReader, ReadsStoredAndDeflatedMembersInArchiveOrder)
{
    // The first member is stored and the second deflated, so both methods are read in one archive.
    const QByteArray zip =
        buildZip({{"b.md", "stored body", false}, {"a/c.md", QByteArray(10000, 'x'), true}});
    const auto members = readZipBytes(zip);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].path, u"b.md"_s);
    EXPECT_EQ(members[0].data, "stored body");
    EXPECT_EQ(members[1].path, u"a/c.md"_s);
    EXPECT_EQ(members[1].data, QByteArray(10000, 'x'));
}

TEST(ZipReader, LeavesOutFoldersSystemFilesAndUnsafeNamesWithoutATrace)
{
    // A 256-byte path segment is dropped while a 255-byte one is kept; the kept name uses 252
    // bytes plus ".md".
    const QByteArray segment255(255, 's');
    const QByteArray segment256(256, 's');
    // The dropped names are a folder, macOS metadata, a .DS_Store at any depth, parent-directory
    // escapes, absolute and backslash paths, drive letters, an overlong segment and an embedded
    // NUL.
    const QList<QByteArray> leftOut = {
        "folder/",
        "__MACOSX/._a.md",
        ".DS_Store",
        "x/.DS_Store",
        "../escape.md",
        "a/../../escape.md",
        "..",
        "/etc/passwd.md",
        "\\windows.md",
        "a\\..\\b.md",
        "C:/x.md",
        "c:x.md",
        "dir/" + segment256 + ".md",
        QByteArray("nul\0.md", 7),
    };
    QList<RawMember> raw;
    for (const QByteArray& name : leftOut)
        raw.append({name, "x"});
    // Double dots inside a name, other hidden files and a valid UTF-8 name without the UTF-8 flag
    // are all kept.
    const QList<QByteArray> kept = {"ok.md", "dir/" + segment255.left(252) + ".md", "a..b.md", "x/.hidden.md",
                                    "Caf\xc3\xa9/2024.md"};
    for (const QByteArray& name : kept)
        raw.append({name, "x"});

    QStringList expected;
    for (const QByteArray& name : kept)
        expected << QString::fromUtf8(name);
    // The dropped names leave no error, and the kept ones come back in archive order.
    EXPECT_EQ(pathsOf(readZipBytes(buildZip(raw))), expected);
}

TEST(ZipReader, NamesThatAreNotUtf8)
{
    // Without the UTF-8 flag a name is read as code page 437, as old archivers wrote it.
    EXPECT_EQ(pathsOf(readZipBytes(buildZip({{"bad\xff\xfe.md", "x"}}))),
              QStringList{u"bad\u00a0\u25a0.md"_s});
    // A name that claims to be UTF-8 and is not makes the archive unreadable: refused, with a reason.
    RawMember lying("bad\xff\xfe.md", "x");
    lying.utf8Flag = true;
    EXPECT_FALSE(failureOf(buildZip({{"ok.md", "x"}, lying})).isEmpty());
}

TEST(ZipReader, MemberLimitIsEnforcedWhileInflating)
{
    // The time bound fails the test if either bomb is inflated to its full size.
    QElapsedTimer timer;
    timer.start();
    // A 60 MiB member honestly declared: left out without being inflated.
    const QByteArray honest = deflatedZeros(60LL << 20);
    // Arguments: name, empty data, deflated, declared 60 MiB, default method, not encrypted, the
    // prebuilt payload.
    EXPECT_EQ(pathsOf(readZipBytes(
                  buildZip({{"big.md", {}, true, quint32(60u << 20), 0, false, honest}, {"small.md", "x"}}))),
              QStringList{u"small.md"_s});

    // A few hundred bytes declared as 1 KiB that would inflate to 256 MiB: stopped at once.
    const QByteArray bomb = deflatedZeros(256LL << 20);
    // The 256 MiB of zeros compresses to under 2 MiB.
    EXPECT_LT(bomb.size(), 2 << 20);
    EXPECT_FALSE(failureOf(buildZip({{"bomb.md", {}, true, 1024u, 0, false, bomb}})).isEmpty());
    // Declared just under the limit: inflating stops at the declared size, never at 256 MiB.
    EXPECT_FALSE(failureOf(buildZip({{"bomb.md", {}, true, quint32(MAX_MEMBER_BYTES - 1), 0, false, bomb}}))
                     .isEmpty());
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST(ZipReader, RefusesAnArchiveWhoseKeptMembersExceedTheTotal)
{
    // A correct CRC makes each 45 MiB member valid on its own, so only the total can cause the
    // refusal.
    const QByteArray member = deflatedZeros(45LL << 20);
    const quint32 crc = zerosCrc(45LL << 20);
    QList<RawMember> raw;
    for (int i = 0; i < 5; ++i)
        raw.append(
            {"m" + QByteArray::number(i) + ".md", {}, true, quint32(45u << 20), 0, false, member, crc});
    // Five members (225 MiB) are refused and four (180 MiB) read, so the total limit lies between
    // those two.
    EXPECT_EQ(failureOf(buildZip(raw)), u"Archive too large to import safely."_s);
    raw.removeLast();
    EXPECT_EQ(readZipBytes(buildZip(raw)).size(), 4);
}

TEST(ZipReader, UnreadableArchivesFailWithAReason)
{
    // A real archive to cut short.
    const QByteArray good = buildZip({{"a.md", QByteArray(5000, 'a')}, {"b.md", "b"}});
    struct Case
    {
        const char* what;
        QByteArray bytes;
        QString mentions;
    };
    // An empty mentions string is contained in any message, so those cases check only that there
    // is a message.
    const QList<Case> cases = {
        {"empty", {}, {}},
        {"not a zip", "hello, world", {}},
        {"truncated", good.left(good.size() - 30), {}},
        {"cut in half", good.left(good.size() / 2), {}},
        {"encrypted member", buildZip({{"secret.md", "x", false, std::nullopt, 0, true}}), u"encrypted"_s},
        {"bzip2 member", buildZip({{"b.md", "x", false, std::nullopt, 12}}), u"stored and deflated"_s},
    };
    for (const Case& c : cases) {
        const QString message = failureOf(c.bytes);
        EXPECT_FALSE(message.isEmpty()) << c.what;
        EXPECT_TRUE(message.contains(c.mentions)) << c.what << ": " << message.toStdString();
    }
}

TEST(ZipReader, ReadsZip64Members)
{
    // Zip64 records come from Python's zipfile, and the test is skipped where python3 is absent.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not installed";
    penlet::test::TempDir dir;
    const QString file = dir.filePath(u"z64.zip"_s);
    QProcess p;
    // force_zip64 writes Zip64 fields for big.md even though it is small.
    p.start(python, {u"-c"_s,
                     u"import zipfile,sys\n"
                     "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
                     "  with z.open('big.md','w',force_zip64=True) as f: f.write(b'# Hi\\n'*1000)\n"
                     "  z.writestr('small.md','x')\n"_s,
                     file});
    // Waits up to 30 seconds for the script.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto members = readZipBytes(f.readAll());
    ASSERT_EQ(pathsOf(members), (QStringList{u"big.md"_s, u"small.md"_s}));
    // The deflated Zip64 member inflates to its full content.
    EXPECT_EQ(members[0].data, QByteArray("# Hi\n").repeated(1000));
}

} // namespace
} // namespace penlet::transfer::test
