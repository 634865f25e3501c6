/*
 * Table tests for the text helpers behind transfer: UTF-8 decoding, tag slugs, folder paths as
 * tags, heading insertion and frontmatter parsing. They also cover the serializer's slugs,
 * YAML-style quoting, unique paths and default export name. Each table pairs an input with its
 * expected output and puts the input in the failure message.
 */
#include "core/transfer/TextHelpers.h"
#include "core/transfer/EntrySerializer.h"
#include "core/transfer/Frontmatter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::transfer::test {
namespace {

TEST(TextHelpers, DecodeUtf8ReplacesInvalidBytesAndDropsOneBom)
{
    // Only one leading BOM is dropped; the second stays in the text as U+FEFF.
    EXPECT_EQ(decodeUtf8("\xEF\xBB\xBF\xEF\xBB\xBFhi"), u"\uFEFFhi"_s);
    // The literal is split so "b" is not read as a further hex digit of the \xFF escape.
    EXPECT_EQ(decodeUtf8("a\xFF"
                         "b"),
              u"a\uFFFDb"_s);
    EXPECT_EQ(decodeUtf8("caf\xC3\xA9"), u"café"_s);
}

TEST(TextHelpers, SlugifyTag)
{
    // Accents are dropped and separators become hyphens. Outer hyphens, slashes and spaces are
    // trimmed while inner slashes stay, runs collapse, quotes and backslashes vanish, and
    // non-Latin text leaves an empty slug.
    const QList<std::pair<QString, QString>> cases = {
        {u"Café"_s, u"Cafe"_s},  {u"Work Stuff"_s, u"Work-Stuff"_s},
        {u"a, b"_s, u"a-b"_s},   {u"  -/a//b/-  "_s, u"a//b"_s},
        {u"x -- y"_s, u"x-y"_s}, {u"\"quoted\\tag\""_s, u"quotedtag"_s},
        {u"日本"_s, u""_s},      {u"ﬁle"_s, u"file"_s}, // NFKD splits the ligature
    };
    for (const auto& [input, slug] : cases)
        EXPECT_EQ(slugifyTag(input), slug) << input.toStdString();
}

TEST(TextHelpers, PathsAndFolderTags)
{
    EXPECT_EQ(pathToTag(u"Work Stuff/Sub dir"_s), u"Work-Stuff/Sub-dir"_s);
    // Empty segments and segments whose slug is empty (日本) are dropped, along with their slashes.
    EXPECT_EQ(pathToTag(u"/a//日本/b/"_s), u"a/b"_s);
    EXPECT_EQ(pathToTag(QString()), QString());
    EXPECT_EQ(parentDir(u"a/b/c.md"_s), u"a/b"_s);
    EXPECT_EQ(parentDir(u"c.md"_s), QString());
    EXPECT_EQ(basename(u"a/b/c.md"_s), u"c.md"_s);
    EXPECT_EQ(basename(u"c.md"_s), u"c.md"_s);
}

TEST(TextHelpers, EnsureH1)
{
    // Blank lines before an existing H1 are removed.
    EXPECT_EQ(ensureH1(u"\n  # Already\nbody"_s, u"T"_s), u"# Already\nbody"_s);
    EXPECT_EQ(ensureH1(u"#\n\nNext line"_s, u"T"_s), u"#\n\nNext line"_s); // blanks include line breaks
    // A level-two heading, a hashtag and a "# " with nothing after it are not taken as the H1, so
    // a heading from the title is put first.
    EXPECT_EQ(ensureH1(u"## Sub\nx"_s, u"T"_s), u"# T\n\n## Sub\nx"_s);
    EXPECT_EQ(ensureH1(u"#tag first"_s, u"T"_s), u"# T\n\n#tag first"_s);
    EXPECT_EQ(ensureH1(u"# "_s, u"T"_s), u"# T\n\n# "_s);
}

TEST(TextHelpers, StripFrontmatter)
{
    struct Case
    {
        QString text;
        std::optional<QString> title;
        QStringList tags;
        QString body;
    };
    // Cases: an inline list with quotes, a # prefix and a trailing comma, and CRLF with a
    // capitalised key, an empty title and the singular "tag". Also a bare "a, b" read as one tag,
    // indented and unindented dash lists, a block that never closes, frontmatter not at the start,
    // and an empty block.
    const QList<Case> cases = {
        {u"---\ntitle: \"Hello\"\ntags: [a, 'b c', \"#d\", ]\n---\nBody"_s,
         u"Hello"_s,
         {u"a"_s, u"b-c"_s, u"d"_s},
         u"Body"_s},
        {u"---\r\nTitle: ''\r\ntag: Work Stuff\r\n---\r\nBody\r\n"_s, {}, {u"Work-Stuff"_s}, u"Body\r\n"_s},
        {u"---\ntags: a, b\n---\n"_s, {}, {u"a-b"_s}, u""_s},
        {u"---\ntags:\n  - one\n  - \"two\"\nother: x\n---\nB"_s, {}, {u"one"_s, u"two"_s}, u"B"_s},
        {u"---\ntags:\n- one\n- two\n---\nB"_s, {}, {}, u"B"_s}, // dash lines not indented
        {u"---\ntitle: T\nno closing line"_s, {}, {}, u"---\ntitle: T\nno closing line"_s},
        {u"text\n---\ntitle: T\n---\n"_s, {}, {}, u"text\n---\ntitle: T\n---\n"_s},
        {u"---\n---\n---\nBody"_s, {}, {}, u"---\nBody"_s},
    };
    for (const Case& c : cases) {
        const Frontmatter f = stripFrontmatter(c.text);
        EXPECT_EQ(f.title, c.title) << c.text.toStdString();
        EXPECT_EQ(f.tags, c.tags) << c.text.toStdString();
        EXPECT_EQ(f.body, c.body) << c.text.toStdString();
    }
}

TEST(EntrySerializer, BuildSlug)
{
    // The first H1 anywhere gives the slug, and text with no H1 uses its first line. Empty text
    // gives "untitled", punctuation runs become one hyphen, and output is capped at 60 characters.
    // Unlike slugifyTag, the accent stays as a combining mark.
    const QList<std::pair<QString, QString>> cases = {
        {u"# Same Title\nbody"_s, u"same-title"_s},
        {u"intro\n# Later Heading"_s, u"later-heading"_s},
        {u"## Sub\ntext"_s, u"##-sub"_s},
        {u"# \n"_s, u"#"_s},
        {u""_s, u"untitled"_s},
        {u"# What: a/b? \"x\" <y> |z|*"_s, u"what-a-b-x-y-z"_s},
        {u"# Café  au   lait"_s, u"cafe\u0301-au-lait"_s},
        {u"# "_s + QString(70, u'x'), QString(60, u'x')},
        {u"#\n\nAfter blank"_s, u"after-blank"_s},
    };
    for (const auto& [text, slug] : cases)
        EXPECT_EQ(buildSlug(text), slug) << text.toStdString();
}

TEST(EntrySerializer, QuotesOnlyWhatIsNotBare)
{
    // Letters, digits, slash, hyphen, underscore and dot stay bare; anything else is quoted, with
    // quotes and backslashes escaped, and an empty value becomes "".
    EXPECT_EQ(quoteIfNeeded(u"work/projects-1_a.b"_s), u"work/projects-1_a.b"_s);
    EXPECT_EQ(quoteIfNeeded(u"has space"_s), u"\"has space\""_s);
    EXPECT_EQ(quoteIfNeeded(u"a\"b\\c"_s), u"\"a\\\"b\\\\c\""_s);
    EXPECT_EQ(quoteIfNeeded(QString()), u"\"\""_s);
}

TEST(EntrySerializer, UniquePathsAndDefaultName)
{
    // One set is shared, so each call sees the paths handed out before it.
    QSet<QString> used;
    EXPECT_EQ(uniquePath(u"notes/a-x.md"_s, used), u"notes/a-x.md"_s);
    EXPECT_EQ(uniquePath(u"notes/a-x.md"_s, used), u"notes/a-x-2.md"_s);
    EXPECT_EQ(uniquePath(u"notes/a-x.md"_s, used), u"notes/a-x-3.md"_s);
    // A name that already ends in -2 gets its own -2 suffix rather than becoming -3.
    EXPECT_EQ(uniquePath(u"notes/a-x-2.md"_s, used), u"notes/a-x-2-2.md"_s);
    EXPECT_EQ(defaultExportName(QDate(2025, 3, 3)), u"penlet-export-2025-03-03.zip"_s);
}

} // namespace
} // namespace penlet::transfer::test
