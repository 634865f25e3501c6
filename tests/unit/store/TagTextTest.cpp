/*
 * Tests the pure text rules for tags: which #words are tags, how names are validated, how rename
 * and removal rewrite a body, how blank runs left by removal are cleaned, and how flat tag lists
 * become a sorted tree. One test scans the same texts line by line with the editor's markdown
 * scanner, carrying LineState between lines, and requires its tag spans to equal extractTags, so
 * highlighting, index, rename and delete all treat code alike.
 */
#include "core/markdown/MarkdownScanner.h"
#include "core/store/TagText.h"
#include "core/store/TagTree.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

TEST(TagTextTest, ExtractFollowsTheGrammar)
{
    struct Case
    {
        QString text;
        QStringList tags;
    };
    // From the first case: ##heading gives heading, a#b gives nothing, #tag. stops at the period,
    // #a//b stops at the double slash giving a, and code span and fence hide their tags. Output is
    // deduplicated and in natural order, Work before work and item2 before item10; a trailing
    // slash is dropped, é ends a name, and an unclosed fence hides everything after it.
    const Case cases[] = {
        {u"##heading a#b #tag. `#code` #Work #work #a//b\n```\n#incode\n```"_s,
         {u"a"_s, u"heading"_s, u"tag"_s, u"Work"_s, u"work"_s}},
        {u"# Title\n#"_s, {}},
        {u"#work/projects/2024 and #work/projects/"_s, {u"work/projects"_s, u"work/projects/2024"_s}},
        {u"#item10 #item2 #item2"_s, {u"item2"_s, u"item10"_s}},
        {u"(#x) _#y -#z #é #aé"_s, {u"a"_s, u"x"_s, u"y"_s, u"z"_s}},
        {u"```\nunclosed #open"_s, {}},
        {u"```#a``` #b ```#c```"_s, {u"b"_s}},
        {u"#snake_case-tag/x_y"_s, {u"snake_case-tag/x_y"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(extractTags(c.text), c.tags);
    }
}

TEST(TagTextTest, ValidateTagNameReasonsInOrder)
{
    // 201 characters is one past the longest accepted name, 200.
    const QString tooLong(201, u'a');
    struct Case
    {
        QVariant value;
        std::optional<QString> reason;
    };
    // Reasons come in order: a non-string value, empty after trimming, a leading #, over 200
    // characters, then the character rule; so # plus 201 a's reports the prefix and 201 a's plus !
    // reports length. Trimming comes first, so "  work  " passes.
    const Case cases[] = {
        {QVariant(42), u"Invalid tag name"_s},
        {QVariant(), u"Invalid tag name"_s},
        {u"   "_s, u"Tag name cannot be empty"_s},
        {u"#work"_s, u"Do not include the # prefix"_s},
        {QString(u"#"_s + tooLong), u"Do not include the # prefix"_s},
        {tooLong, u"Tag name is too long"_s},
        {QString(tooLong + u"!"_s), u"Tag name is too long"_s},
        {u"/work"_s, u"Use only letters, numbers, dash, underscore, or /"_s},
        {u"work/"_s, u"Use only letters, numbers, dash, underscore, or /"_s},
        {u"a//b"_s, u"Use only letters, numbers, dash, underscore, or /"_s},
        {u"my tag"_s, u"Use only letters, numbers, dash, underscore, or /"_s},
        {u"café"_s, u"Use only letters, numbers, dash, underscore, or /"_s},
        {u"  work  "_s, std::nullopt},
        {QString(200, u'a'), std::nullopt},
        {u"Work_2024/q-1"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        // Only 20 characters go in the trace so long values stay readable.
        SCOPED_TRACE(c.value.toString().left(20).toStdString());
        const TagNameCheck check = validateTagName(c.value);
        EXPECT_EQ(check.ok, !c.reason.has_value());
        EXPECT_EQ(check.reason, c.reason);
    }
}

TEST(TagTextTest, RenameAndRemoveInsideText)
{
    struct Case
    {
        const char* what;
        QString result;
        QString expected;
    };
    // A fence closes on a line of its own; what follows it is read again.
    const QString fenced = u"```\n#a/b\n```\n"_s;
    // #a/b and #a. are renamed while #ab, #a-1 and x#a are other words; the replacement is
    // inserted literally, so \1 and $0 are no references. Removal cuts the named segment from a
    // path: removing a/b turns #a/b/c into #a/c and #a/b into #a; removing top-level a turns #a/b
    // into #b and drops #a, and only a leading segment matches, so #a/a becomes #a.
    const Case cases[] = {
        {"rename", rewriteTagInContent(u"#a/b #a. #ab #a-1 x#a #a"_s, u"a"_s, u"q/r"_s),
         u"#q/r/b #q/r. #ab #a-1 x#a #q/r"_s},
        {"rename skips fences", rewriteTagInContent(fenced + u" #a"_s, u"a"_s, u"q"_s), fenced + u" #q"_s},
        {"rename is case-sensitive", rewriteTagInContent(u"#A #a"_s, u"a"_s, u"b"_s), u"#A #b"_s},
        {"rename to itself", rewriteTagInContent(u"#a"_s, u"a"_s, u"a"_s), u"#a"_s},
        {"rename of empty", rewriteTagInContent(u"#a"_s, u""_s, u"b"_s), u"#a"_s},
        {"rename keeps regex text literal", rewriteTagInContent(u"#a"_s, u"a"_s, u"x\\1$0"_s), u"#x\\1$0"_s},
        {"remove nested", removeTagFromContent(u"#a/b/c #a/b #a/bc"_s, u"a/b"_s), u"#a/c #a #a/bc"_s},
        {"remove top level", removeTagFromContent(u"#a/b and #a."_s, u"a"_s), u"#b and ."_s},
        {"remove keeps a child of the same name", removeTagFromContent(u"#a/a"_s, u"a"_s), u"#a"_s},
        {"remove skips fences", removeTagFromContent(fenced + u"#a/b"_s, u"a/b"_s), fenced + u"#a"_s},
        {"remove of nothing", removeTagFromContent(u"#a"_s, u"/"_s), u"#a"_s},
        {"clean lines", cleanTagRemovalLines(removeTagFromContent(u"one #x two\nthree \t#x\n  lead"_s, u"x"_s)),
         u"one two\nthree\n lead"_s},
    };
    // In the last case removal leaves "one  two\nthree \t\n  lead"; cleaning collapses blank runs
    // to one space, drops trailing blanks and keeps one space of the leading pair.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.expected);
    }
}

// A pasted page of blanks: a line with runs of 300,000 spaces and tabs around a tag, and 100,000
// lines of blanks. A trailing-blank pattern retried from every blank would take minutes here.
TEST(TagTextTest, CleaningLongBlankRunsStaysLinear)
{
    // " \t" repeated 150,000 times is a 300,000-character run; each of the 100,000 following lines
    // holds its first 6 characters.
    const QString longRun = u" \t"_s.repeated(150'000);
    const QString text = u"a"_s + longRun + u"#x"_s + longRun + u"b"_s + longRun + u"\n"_s +
                         QString(longRun.left(6) + u"\n"_s).repeated(100'000);
    const QString cleaned = cleanTagRemovalLines(removeTagFromContent(text, u"x"_s));
    // Removing #x joins two runs between a and b into one space and drops the run after b; each
    // blank line empties, leaving the first line's break plus 100,000 more.
    EXPECT_EQ(cleaned, u"a b"_s + QString(u"\n"_s).repeated(100'001));
}

// The index, rename and delete read tags exactly where the editor draws them: not in fences of
// either kind, indented code, code spans or URLs.
TEST(TagTextTest, CodeHoldsNoTagsForIndexEditorAndRename)
{
    struct Case
    {
        QString text;
        QStringList tags;
        QString renamedAtoQ;
    };
    const Case cases[] = {
        {u"~~~\n#a\n~~~\n#a"_s, {u"a"_s}, u"~~~\n#a\n~~~\n#q"_s},
        {u"````md\n#a\n```\n````\n#a/b"_s, {u"a/b"_s}, u"````md\n#a\n```\n````\n#q/b"_s},
        {u"`#a` and ``x #a y`` but #a"_s, {u"a"_s}, u"`#a` and ``x #a y`` but #q"_s},
        {u"see https://x.org/#a or <https://x.org/#a>"_s, {}, u"see https://x.org/#a or <https://x.org/#a>"_s},
        {u"para\n\n    #a indented code\n\n> #a quoted"_s, {u"a"_s}, u"para\n\n    #a indented code\n\n> #q quoted"_s},
        {u"crlf #a\r\n~~~\r\n#b\r\n~~~\r\n"_s, {u"a"_s}, u"crlf #q\r\n~~~\r\n#b\r\n~~~\r\n"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(extractTags(c.text), c.tags);
        EXPECT_EQ(rewriteTagInContent(c.text, u"a"_s, u"q"_s), c.renamedAtoQ);
        // Removing b must change nothing: the only #b, in the CRLF case, sits inside a tilde
        // fence.
        EXPECT_EQ(removeTagFromContent(c.text, u"b"_s), c.text);

        // What the editor paints as tags, line by line, is what the index holds.
        QStringList painted;
        // The state carries open fences from line to line, so lines inside a fence scan as code.
        markdown::LineState state;
        for (const QString& line : c.text.split(u'\n')) {
            // A trailing \r is cut so CRLF lines scan like LF ones.
            const QStringView view = line.endsWith(u'\r') ? QStringView(line).chopped(1) : QStringView(line);
            // A tag span starts at the #, so mid(start + 1, length - 1) is the bare name; names
            // already seen are skipped.
            for (const auto& span : markdown::scanLine(view, state).spans)
                if (span.kind == markdown::SpanKind::Tag && !painted.contains(view.mid(span.start + 1, span.length - 1)))
                    painted << view.mid(span.start + 1, span.length - 1).toString();
        }
        painted.sort();
        EXPECT_EQ(painted, c.tags);
    }
}

// Depth-first, each node's path before its children's, so a tree compares as one list.
QStringList flatten(const QList<TagNode>& nodes)
{
    QStringList out;
    for (const auto& node : nodes) {
        out.append(node.fullPath);
        out += flatten(node.children);
    }
    return out;
}

TEST(TagTreeTest, BuildImpliesAncestorsInNaturalOrder)
{
    // x/y/z brings in x and x/y, and Work and work stay separate; the top level is b2, b10, Work,
    // work, x, so index 4 is x with child y.
    const auto tree = buildTagTree({u"work/projects"_s, u"Work"_s, u"b10"_s, u"b2"_s, u"work"_s, u"x/y/z"_s});
    EXPECT_EQ(flatten(tree), (QStringList{u"b2"_s, u"b10"_s, u"Work"_s, u"work"_s, u"work/projects"_s, u"x"_s,
                                          u"x/y"_s, u"x/y/z"_s}));
    EXPECT_EQ(tree.at(4).children.at(0).name, u"y"_s);
}

TEST(TagTreeTest, CustomOrderListsFirstThenUnlistedInNaturalOrder)
{
    const auto tree = buildTagTree({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"b/x"_s, u"b/y"_s, u"b/z"_s});
    const TagOrderMap order{{u""_s, {u"c"_s, u"a"_s}}, {u"b"_s, {u"z"_s}}};
    // Listed names come first in saved order, c then a, then unlisted b and d in natural order;
    // under b, z is listed and x, y follow.
    EXPECT_EQ(flatten(sortTagTree(tree, TagSortMode::Custom, order)),
              (QStringList{u"c"_s, u"a"_s, u"b"_s, u"b/z"_s, u"b/x"_s, u"b/y"_s, u"d"_s}));
    // Name mode ignores the order map and returns the tree as built.
    EXPECT_TRUE(sortTagTree(tree, TagSortMode::Name, order) == tree);
    EXPECT_EQ(tagSortModeFromText(u"custom"_s), TagSortMode::Custom);
    // Any text other than custom falls back to Name.
    EXPECT_EQ(tagSortModeFromText(u"other"_s), TagSortMode::Name);
}

} // namespace
} // namespace penlet::store
