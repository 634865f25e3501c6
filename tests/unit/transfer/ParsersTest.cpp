/*
 * Tests the import side of the transfer code. chooseParser decides for each archive member which
 * parser runs or why it is skipped. The parsers turn a member's bytes into ImportItems (type,
 * body, tags, optional date) or into a failure with a detail code. detectDailyNotes dates members
 * named like a day, and prepareImport combines all of these over a whole ZIP. Several cases feed
 * deeply nested or oversized JSON, HTML and XML to check that the parsers refuse it with a
 * failure. member wraps a path and bytes as an ArchiveMember.
 */
#include "TestZip.h"

#include "core/transfer/DailyNotes.h"
#include "core/transfer/ImportPreparation.h"
#include "core/transfer/Manifest.h"
#include "core/transfer/ParserChoice.h"
#include "core/transfer/Parsers.h"
#include "support/QtPrinters.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::transfer::test {
namespace {

ArchiveMember member(const QString& path, const QByteArray& data)
{
    return ArchiveMember{path, data};
}

// A manifest listing notes/a.md and notes/huge.md marks those paths as native export files, and
// the order of the checks decides every other case.
TEST(ChooseParser, FirstMatchWins)
{
    Manifest manifest;
    manifest.files = {u"notes/a.md"_s, u"notes/huge.md"_s};
    const QByteArray dayOne = R"({"metadata": {}, "entries": [{"creationDate" : "2024-01-15T08:00:00Z"}]})";
    const QByteArray standardNotes = R"({"version": "004", "items": [{"content_type": "Note"}]})";
    // The same items document moved 2048 bytes in is not recognised. late.txt therefore falls back
    // to Markdown, while late.json is skipped as an unknown JSON format.
    const QByteArray lateKeys = QByteArray(2048, ' ') + standardNotes;
    // One byte over 5 MiB. big.md is skipped as TooLarge, but notes/huge.md is still Native
    // because it is listed in the manifest.
    const QByteArray huge(5 * 1024 * 1024 + 1, 'x');
    struct Case
    {
        QString path;
        QByteArray data;
        ParserChoice expected;
    };
    // penlet-export.json itself is skipped. Extensions match in any case, as A.MD, page.HTM and
    // photo.HEIC show, and a .txt holding the items document is detected as that format before the
    // Markdown fallback.
    const QList<Case> cases = {
        {u"notes/a.md"_s, "x", ParserKind::Native},
        {u"notes/huge.md"_s, huge, ParserKind::Native},
        {u"penlet-export.json"_s, "{}", SkipReason::ManifestSkipped},
        {u"big.md"_s, huge, SkipReason::TooLarge},
        {u"A.MD"_s, "x", ParserKind::Markdown},
        {u"a.markdown"_s, "x", ParserKind::Markdown},
        {u"plain.txt"_s, "x", ParserKind::Markdown},
        {u"sn.txt"_s, standardNotes, ParserKind::StandardNotes},
        {u"late.txt"_s, lateKeys, ParserKind::Markdown},
        {u"page.HTM"_s, "<p>", ParserKind::Html},
        {u"page.html"_s, "<p>", ParserKind::Html},
        {u"notes.enex"_s, "<en-export/>", ParserKind::Enex},
        {u"journal.json"_s, dayOne, ParserKind::DayOne},
        {u"backup.json"_s, standardNotes, ParserKind::StandardNotes},
        {u"late.json"_s, lateKeys, SkipReason::UnknownJsonFormat},
        {u"other.json"_s, R"({"a": 1})", SkipReason::UnknownJsonFormat},
        {u"photo.HEIC"_s, "x", SkipReason::AttachmentNotImported},
        {u"doc.pdf"_s, "x", SkipReason::AttachmentNotImported},
        {u"data.csv"_s, "x", SkipReason::UnsupportedExt},
        {u"noext"_s, "x", SkipReason::UnsupportedExt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseParser(member(c.path, c.data), manifest), c.expected) << c.path.toStdString();
    // Without a manifest the same notes/a.md is parsed as plain Markdown.
    EXPECT_EQ(chooseParser(member(u"notes/a.md"_s, "x"), std::nullopt), ParserChoice(ParserKind::Markdown));
}

TEST(Parsers, MarkdownTitleFromFrontmatterOrCleanedFileName)
{
    struct Case
    {
        QString path;
        QByteArray data;
        QString body;
        QStringList tags;
    };
    // A trailing 32-hex-digit suffix is dropped from the file name used as the title, and the
    // folder does not become a tag. An existing heading is kept and the leading blank lines above
    // it removed. A front matter title wins over the file name, and its tag Café becomes Cafe. A
    // leading UTF-8 byte-order mark is stripped.
    const QList<Case> cases = {
        {u"Work Stuff/Project Plan 0123456789abcdef0123456789abcdef.md"_s,
         "Steps",
         u"# Project Plan\n\nSteps"_s,
         {}},
        {u"x/Notes.TXT"_s, "\n\n# Own heading\nx", u"# Own heading\nx"_s, {}},
        {u"a.md"_s,
         "---\ntitle: 'From front'\ntags: [Café]\n---\nText",
         u"# From front\n\nText"_s,
         {u"Cafe"_s}},
        {u"b.markdown"_s, "\xEF\xBB\xBFPlain", u"# b\n\nPlain"_s, {}},
    };
    for (const Case& c : cases) {
        const ParseOutcome outcome = parseMarkdownFile(member(c.path, c.data));
        ASSERT_EQ(outcome.items.size(), 1) << c.path.toStdString();
        EXPECT_EQ(outcome.items[0], (ImportItem{u"note"_s, c.body, c.tags, std::nullopt}))
            << c.path.toStdString();
    }
}

TEST(Parsers, NativeFilesCarryTypeDateAndTags)
{
    // Quoted and unquoted tags are both read, and blank lines and indentation before the heading
    // are trimmed from the body.
    const ParseOutcome journal = parsePenletNativeFile(
        member(u"journal/2024/05/x.md"_s,
               "---\npenlet_id: 1\npenlet_type: journal\npenlet_date: 2024-05-14T21:30:00.000Z\n"
               "penlet_icon: \"st\\\"ar\"\npenlet_tags: [b, \"a/c\"]\n---\n\n  # Hi\n"));
    ASSERT_EQ(journal.items.size(), 1);
    EXPECT_EQ(journal.items[0],
              (ImportItem{u"journal"_s, u"# Hi\n"_s, {u"b"_s, u"a/c"_s}, u"2024-05-14T21:30:00.000Z"_s}));

    // The unknown type task falls back to note, an empty date gives no date, and a --- after the
    // closing one stays in the body.
    const ParseOutcome odd =
        parsePenletNativeFile(member(u"n.md"_s, "---\npenlet_type: task\npenlet_date:\n---\n---\nB"));
    ASSERT_EQ(odd.items.size(), 1);
    EXPECT_EQ(odd.items[0], (ImportItem{u"note"_s, u"---\nB"_s, {}, std::nullopt}));

    // No front matter, front matter that is never closed, and front matter not on the first line
    // all fail as MalformedFrontmatter with no items.
    for (const QByteArray& bad :
         {QByteArray("# no front matter"), QByteArray("---\npenlet_type: note\nnever closed"),
          QByteArray("\n---\npenlet_type: note\n---\n")}) {
        const ParseOutcome failed = parsePenletNativeFile(member(u"n.md"_s, bad));
        EXPECT_EQ(failed.failure, SkipReason::MalformedFrontmatter) << bad.toStdString();
        EXPECT_TRUE(failed.items.isEmpty());
    }
}

TEST(Parsers, DayOneEntriesBecomeDatedJournalItems)
{
    // Four entries give three items. The whitespace-only entry is dropped, "Trip Log" becomes
    // Trip-Log, and the empty and numeric tags are ignored. A first line that is only ### gets the
    // fallback title, and a numeric creationDate gives no date.
    const ParseOutcome outcome = parseDayOneJson(member(u"j.json"_s, R"({"entries": [
        {"text": "## Morning\nCoffee", "creationDate": "2024-01-15T08:00:00Z", "tags": ["Trip Log", "", 5]},
        {"text": "   "},
        {"text": "###\nbody", "uuid": "x"},
        {"text": "Plain first line", "creationDate": 7}
    ]})"));
    ASSERT_EQ(outcome.items.size(), 3);
    EXPECT_EQ(
        outcome.items[0],
        (ImportItem{
            u"journal"_s, u"# Morning\n\n## Morning\nCoffee"_s, {u"Trip-Log"_s}, u"2024-01-15T08:00:00Z"_s}));
    EXPECT_EQ(outcome.items[1].body, u"# Day One entry\n\n###\nbody"_s);
    EXPECT_EQ(outcome.items[2].body, u"# Plain first line\n\nPlain first line"_s);
    EXPECT_EQ(outcome.items[2].date, std::nullopt);

    EXPECT_EQ(parseDayOneJson(member(u"j.json"_s, "{not json")).detail, u"dayone_invalid_json"_s);
    EXPECT_EQ(parseDayOneJson(member(u"j.json"_s, R"({"entries": {}})")).detail, u"dayone_no_entries"_s);
    // Arrays nested 100,000 deep end as an UnknownJsonFormat failure.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_EQ(parseDayOneJson(member(u"j.json"_s, deep)).failure, SkipReason::UnknownJsonFormat);
}

TEST(Parsers, StandardNotesTagsFollowReferences)
{
    // Tags reach notes through each tag's references list, so t1 tags both n1 and n2 as Home-Life.
    // The title 日本 yields no tag. t3 refers to n1 as a Tag, so it adds nothing. n3, with only
    // whitespace, produces no item.
    const ParseOutcome outcome = parseStandardNotesJson(member(u"sn.txt"_s, R"({"items": [
        {"uuid": "n1", "content_type": "Note", "content": {"title": " Groceries ", "text": "milk"}},
        {"uuid": "t1", "content_type": "Tag", "content": {"title": "Home Life", "references": [
            {"uuid": "n1", "content_type": "Note"}, {"uuid": "n2", "content_type": "Note"}]}},
        {"uuid": "t2", "content_type": "Tag", "content": {"title": "日本", "references": [{"uuid": "n1", "content_type": "Note"}]}},
        {"uuid": "t3", "content_type": "Tag", "content": {"title": "errands", "references": [{"uuid": "n1", "content_type": "Tag"}]}},
        {"uuid": "n2", "content_type": "Note", "content": {"text": "# Own\nx"}},
        {"uuid": "n3", "content_type": "Note", "content": {"title": "blank", "text": " \n "}}
    ]})"));
    ASSERT_EQ(outcome.items.size(), 2);
    EXPECT_EQ(outcome.items[0],
              (ImportItem{u"note"_s, u"# Groceries\n\nmilk"_s, {u"Home-Life"_s}, std::nullopt}));
    EXPECT_EQ(outcome.items[1], (ImportItem{u"note"_s, u"# Own\nx"_s, {u"Home-Life"_s}, std::nullopt}));
    EXPECT_EQ(parseStandardNotesJson(member(u"sn.json"_s, R"({"items": 3})")).detail, u"sn_no_items"_s);
}

TEST(Parsers, HostileJsonIsRefusedBeforeItIsBuilt)
{
    // Each document would be a valid manifest, Day One journal and Standard Notes backup, but for
    // 10,000 nesting levels, or 10 MB holding more values than any real export does.
    const QByteArray valid = R"("format": "penlet-export", "entries": [{"text": "x"}],
        "items": [{"uuid": "a", "content_type": "Note", "content": {"text": "x"}}])";
    const QByteArray deep =
        "{" + valid + R"(, "deep": )" + QByteArray(10000, '[') + QByteArray(10000, ']') + R"(, "files": []})";
    const QByteArray wide = "{" + valid + R"(, "files": [)" + QByteArray("0,").repeated(5 << 20) + "0]}";
    // Confirms the wide document really exceeds 10 MiB, so the size limit is what is being tested.
    ASSERT_GT(wide.size(), 10 << 20);
    for (const QByteArray& json : {deep, wide}) {
        EXPECT_EQ(parseDayOneJson(member(u"j.json"_s, json)).detail, u"dayone_invalid_json"_s);
        EXPECT_EQ(parseStandardNotesJson(member(u"sn.json"_s, json)).detail, u"sn_invalid_json"_s);
        // findManifest rejects both documents too, so neither can be taken as an export manifest.
        EXPECT_FALSE(findManifest({member(u"penlet-export.json"_s, json)}));
    }
    // The shallow, small form of the same document is read by all three.
    const QByteArray shallow = "{" + valid + R"(, "files": []})";
    EXPECT_EQ(parseDayOneJson(member(u"j.json"_s, shallow)).items.size(), 1);
    EXPECT_EQ(parseStandardNotesJson(member(u"sn.json"_s, shallow)).items.size(), 1);
    EXPECT_TRUE(findManifest({member(u"penlet-export.json"_s, shallow)}));
    // And in an archive, a JSON file that large is skipped before any parser sees it.
    EXPECT_EQ(chooseParser(member(u"big.json"_s, wide), std::nullopt), ParserChoice(SkipReason::TooLarge));
}

TEST(DailyNotes, NamesLikeADayAreDatedAtNoonUtc)
{
    // Only a bare year-month-day stem with .md or .txt, in any case and in any folder, is dated.
    // An impossible February day rolls over into March. Month 13, .json, a prefix before the year
    // and an unpadded month are all rejected.
    const QList<ArchiveMember> members = {
        member(u"Daily/2024-01-15.md"_s, {}), member(u"2024-02-31.TXT"_s, {}),
        member(u"a/2024-13-01.md"_s, {}),     member(u"2024-01-15.json"_s, {}),
        member(u"x2024-01-15.md"_s, {}),      member(u"2024-1-15.md"_s, {})};
    const auto dates = detectDailyNotes(members);
    EXPECT_EQ(dates.size(), 2);
    EXPECT_EQ(dates.value(u"Daily/2024-01-15.md"_s), u"2024-01-15T12:00:00.000Z"_s);
    EXPECT_EQ(dates.value(u"2024-02-31.TXT"_s), u"2024-03-02T12:00:00.000Z"_s);
}

TEST(PrepareImport, SortsMembersIntoFilesAndSkipsByReason)
{
    // __MACOSX/._x.md appears neither among the files nor among the skips. The expected skip
    // groups follow the members' order in the archive.
    const QByteArray zip = buildZip({
        {"Daily/2024-01-15.md", "Monday"},
        {"photo.png", "x"},
        {"data.csv", "x"},
        {"blank.md", "---\ntitle: T\n---\n"}, // ensureH1 gives a heading: not blank
        {"empty.json", R"({"entries": [{"creationDate": "x", "text": " "}]})"},
        {"other.json", R"({"a": [1]})"},
        {"__MACOSX/._x.md", "x"},
        {"big.txt", QByteArray(5 * 1024 * 1024 + 1, 'a')},
        {"sn.json",
         R"({"items": [{"content_type": "Note", "content": {"text": "a"}}, {"content_type": "Note", "content": {"text": "b"}}]})"},
    });
    const PreparedImport prepared = prepareImport(zip);
    EXPECT_FALSE(prepared.manifest);
    QStringList files;
    for (const ImportFile& f : prepared.files)
        files << f.member.path;
    EXPECT_EQ(files, (QStringList{u"Daily/2024-01-15.md"_s, u"blank.md"_s, u"sn.json"_s}));
    // total counts items, not files: one each from the daily note and blank.md, plus the two notes
    // in sn.json.
    EXPECT_EQ(prepared.total, 4);
    EXPECT_EQ(prepared.dailyMatchCount, 1);
    QList<std::pair<SkipReason, QStringList>> skips;
    for (const SkipGroup& g : prepared.skips.groups())
        skips.append({g.reason, g.paths});
    const QList<std::pair<SkipReason, QStringList>> expected = {
        {SkipReason::AttachmentNotImported, {u"photo.png"_s}},
        {SkipReason::UnsupportedExt, {u"data.csv"_s}},
        {SkipReason::EmptyAfterParse, {u"empty.json"_s}},
        {SkipReason::UnknownJsonFormat, {u"other.json"_s}},
        {SkipReason::TooLarge, {u"big.txt"_s}},
    };
    EXPECT_EQ(skips, expected);
    const PreflightSummary summary = buildPreflightSummary(prepared);
    EXPECT_EQ(summary.fileCount, 3);
    EXPECT_EQ(summary.dailyMatches, 1);
    EXPECT_FALSE(summary.hasManifest);
}

} // namespace
} // namespace penlet::transfer::test

namespace penlet::transfer::test {
namespace {

TEST(Parsers, HtmlPagesBecomeMarkdownNotes)
{
    // Head, style, script, the cover image and the properties table are dropped, and the h1 gives
    // the title. List markers are padded to four columns and nested lists indent four. start="3"
    // is kept and the code class sets the fence language. A leading "1.", underscores and
    // asterisks are backslash-escaped, and hr becomes * * *.
    const ParseOutcome outcome =
        parseHtmlFile(member(u"Notion/Trip 0123456789abcdef0123456789abcdef.html"_s, R"(
        <html><head><title>x</title><style>p{}</style></head><body>
        <img class="page-cover-image" src="c.png"><h1>Trip</h1>
        <table class="properties"><tr><td>Status</td></tr></table>
        <p>Pack <strong>light</strong>, see <a href="https://e.org">this</a>.<script>alert(1)</script></p>
        <ul><li>socks</li><li>map<ul><li>paper</li></ul></li></ul>
        <ol start="3"><li>three</li><li>four</li></ol>
        <pre><code class="language-sh">ls *
</code></pre>
        <blockquote><p>quoted</p></blockquote><p>1. not a list, a_b *c*</p><hr>
        </body></html>)"));
    ASSERT_EQ(outcome.items.size(), 1);
    EXPECT_EQ(outcome.items[0].body,
              u"# Trip\n\nPack **light**, see [this](https://e.org).\n\n"
              "-   socks\n-   map\n    -   paper\n\n3.  three\n4.  four\n\n"
              "```sh\nls *\n```\n\n> quoted\n\n1\\. not a list, a\\_b \\*c\\*\n\n* * *"_s);
    // The title is the file name as it is (no Notion suffix removed).
    EXPECT_EQ(parseHtmlFile(member(u"a/Page.HTM"_s, "<p>x</p>")).items[0].body, u"# Page\n\nx"_s);
    // Nesting deeper than the parser can free safely is a parse error, not a crash.
    const QByteArray deep = QByteArray("<div>").repeated(200000);
    EXPECT_EQ(parseHtmlFile(member(u"deep.html"_s, deep)).failure, SkipReason::ParseError);
}

TEST(Parsers, PagesOfBlankLinesConvertInLinearTime)
{
    // A list item or a quote holding megabytes of line breaks: trimming them once took minutes.
    const QByteArray breaks(4 << 20, '\n');
    const QList<std::pair<QByteArray, QString>> pages = {
        {"<ul><li><pre>" + breaks + "x</pre></li></ul>", u"    x\n    ```"_s},
        {"<blockquote><pre>" + breaks + "x</pre></blockquote>", u"> x\n> ```"_s},
    };
    for (const auto& [page, ending] : pages) {
        QElapsedTimer timer;
        timer.start();
        const ParseOutcome outcome = parseHtmlFile(member(u"blank.html"_s, page));
        ASSERT_EQ(outcome.items.size(), 1);
        EXPECT_TRUE(outcome.items[0].body.endsWith(ending)) << outcome.items[0].body.right(40).toStdString();
        // The 30-second bound would catch a return to the slow trimming.
        EXPECT_LT(timer.elapsed(), 30000);
    }
}

TEST(Parsers, EnexNotesWithEvernoteElements)
{
    const ParseOutcome outcome = parseEnexFile(member(u"my.enex"_s, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE en-export SYSTEM "http://xml.evernote.com/pub/evernote-export3.dtd">
<en-export>
  <note><title> Groceries </title><tag>Home Life</tag><tag>日本</tag>
    <content><![CDATA[<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE en-note SYSTEM "x.dtd"><en-note><div><en-todo checked="true"/>milk</div><div><en-todo/>eggs</div><en-media type="image/png" hash="1"/><en-crypt>abc</en-crypt></en-note>]]></content>
  </note>
  <note><content>plain &amp; simple</content></note>
</en-export>)"));
    ASSERT_EQ(outcome.items.size(), 2);
    EXPECT_EQ(
        outcome.items[0],
        (ImportItem{
            u"note"_s,
            u"# Groceries\n\n- [x] milk\n\n- [ ] eggs\n\n`[image (not imported)]``[encrypted block (not imported)]`"_s,
            {u"Home-Life"_s},
            std::nullopt}));
    EXPECT_EQ(outcome.items[1].body, u"# Untitled\n\nplain & simple"_s);

    // Every failure is ParseError with its own detail. Unclosed XML fails to parse, an export with
    // no notes is empty, the DTD entities produce no notes, and 100,000 nested unknown elements
    // are likewise empty.
    const QList<std::pair<QByteArray, QString>> failures = {
        {"<en-export><note>", u"enex_xml_parse_failed"_s},
        {"<en-export></en-export>", u"enex_empty"_s},
        // An entity defined in the DTD is never expanded (no "billion laughs").
        {"<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><en-export>&b;</en-export>",
         u"enex_empty"_s},
        {QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000), u"enex_empty"_s},
    };
    for (const auto& [xml, detail] : failures) {
        const ParseOutcome failed = parseEnexFile(member(u"x.enex"_s, xml));
        EXPECT_EQ(failed.failure, SkipReason::ParseError) << detail.toStdString();
        EXPECT_EQ(failed.detail, detail);
    }
}

} // namespace
} // namespace penlet::transfer::test
