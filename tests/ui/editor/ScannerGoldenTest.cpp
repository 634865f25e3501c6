// Golden files: golden/<name>.md is scanned line by line and compared with golden/<name>.ref.
// Run with PENLET_REGENERATE_GOLDEN=1 to rewrite the references after a deliberate change.
#include "ui/editor/MarkdownSyntax.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

// Renders scan results as text for comparison with a reference. Each input line gets a header with
// its 1-based number right-aligned to width 3 (n = 0 gives "  1"), the kind name, any attributes,
// then " | " and the raw line. Below it come indented lines, one per span with its covered text in
// quotes and one per link target.
QString describe(const QString& markdown)
{
    QString out;
    // One LineState is threaded through all lines so that fences carry across them.
    LineState state;
    // Splitting on '\n' means an input that ends with a newline gets a final empty line, which is
    // described too.
    const QStringList lines = markdown.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const ScannedLine s = scanLine(line, state);
        out += QStringLiteral("%1 %2").arg(n + 1, 3).arg(lineKindName(s.kind));
        // Attributes appear only when set: headingLevel 0 and quoteDepth 0 mean none, and a
        // negative taskBoxStart means no task box.
        if (s.headingLevel)
            out += QStringLiteral(" h%1").arg(s.headingLevel);
        if (s.quoteDepth)
            out += QStringLiteral(" quote%1").arg(s.quoteDepth);
        if (s.taskBoxStart >= 0)
            out += s.taskChecked ? QStringLiteral(" task[x]") : QStringLiteral(" task[ ]");
        if (!s.fenceLanguage.isEmpty())
            out += QStringLiteral(" lang=") + s.fenceLanguage;
        out += QStringLiteral(" | ") + line + u'\n';
        for (const Span& span : s.spans)
            out += QStringLiteral("      %1 \"%2\"\n").arg(spanKindName(span.kind), line.mid(span.start, span.length));
        for (const LinkTarget& link : s.links)
            out += QStringLiteral("      link -> %1\n").arg(link.target);
    }
    return out;
}

TEST(MarkdownScanner, MatchesGoldenFiles)
{
    // PENLET_GOLDEN_DIR is a string macro supplied at compile time.
    const QDir dir(QStringLiteral(PENLET_GOLDEN_DIR));
    // Inputs are sorted by name for a stable order. An empty list fails, so a wrong directory
    // cannot pass with nothing checked.
    const QStringList inputs = dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty());
    // Only the variable's presence matters, not its value.
    const bool regenerate = qEnvironmentVariableIsSet("PENLET_REGENERATE_GOLDEN");
    for (const QString& name : inputs) {
        QFile in(dir.filePath(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QString actual = describe(QString::fromUtf8(in.readAll()));
        // The reference sits next to the input with ".md" replaced, e.g. "lists.md" becomes
        // "lists.ref".
        const QString refPath = dir.filePath(QString(name).replace(QStringLiteral(".md"), QStringLiteral(".ref")));
        QFile ref(refPath);
        // In regenerate mode each reference is truncated and rewritten, and no comparison is made.
        if (regenerate) {
            ASSERT_TRUE(ref.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ref.write(actual.toUtf8());
            continue;
        }
        ASSERT_TRUE(ref.open(QIODevice::ReadOnly)) << refPath.toStdString();
        // Comparing as std::string lets gtest print both texts on a mismatch. The input file name
        // is appended to the failure message.
        EXPECT_EQ(actual.toStdString(), QString::fromUtf8(ref.readAll()).toStdString()) << name.toStdString();
    }
}

TEST(MarkdownScanner, StateStopsChangingOutsideFences)
{
    // The highlighter stops at the first block whose outgoing state is unchanged; prose lines
    // must therefore leave the same state whatever their inline content.
    LineState a;
    // Two states fed prose with different inline content must end equal.
    LineState b;
    scanLine(u"Some **bold** text", a);
    scanLine(u"Other `code` and #tag", b);
    EXPECT_EQ(a, b);
    // A fence opener switches the mode to InFence, and the packed integer form must round-trip. An
    // unpack of -1, the user state of a block that never had one set, yields the default state.
    LineState fence;
    scanLine(u"```js", fence);
    EXPECT_EQ(fence.mode, LineState::InFence);
    EXPECT_EQ(LineState::unpack(fence.pack()), fence);
    EXPECT_EQ(LineState::unpack(-1), LineState{});
}

// Each case gives a text, a position and the expected tag length, where 0 means no tag there. A
// '#' before a space, after ASCII letters, or alone is no tag. A trailing '.' or '/' and a closing
// ')' are left out, while "é#tag" still yields a tag.
TEST(MarkdownScanner, TagGrammar)
{
    const struct
    {
        const char16_t* text;
        int pos;
        int length;
    } cases[] = {
        {u"#work/project-alpha", 0, 19}, {u"a #tag.", 2, 4},  {u"# Heading", 0, 0}, {u"abc#tag", 3, 0},
        {u"#a/b/", 0, 4},                {u"(#x_y)", 1, 4},   {u"#", 0, 0},         {u"é#tag", 1, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tagLengthAt(c.text, c.pos), c.length) << QString::fromUtf16(c.text).toStdString();
}

// Matching covers case-insensitive names, aliases, and a known name contained in a longer word
// ("python3", "my-rust-code", "x-c"). An unknown word, an empty word and "main.rs" resolve to an
// empty string.
TEST(FenceLanguages, ResolvesNamesAliasesAndContainedNames)
{
    const struct
    {
        const char16_t* word;
        const char16_t* language;
    } cases[] = {
        {u"js", u"JavaScript"},    {u"JAVASCRIPT", u"JavaScript"}, {u"cpp", u"C++"},     {u"c", u"C"},
        {u"bash", u"Shell"},       {u"yml", u"YAML"},              {u"tex", u"LaTeX"},   {u"csharp", u"C#"},
        {u"python3", u"Python"},   {u"my-rust-code", u"Rust"},     {u"x-c", u"C"},       {u"abc", u""},
        {u"objc++", u"Objective-C++"}, {u"", u""},                 {u"main.rs", u""},    {u"jsonld", u"JSON-LD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveFenceLanguage(c.word), QString::fromUtf16(c.language)) << QString::fromUtf16(c.word).toStdString();
}

} // namespace
} // namespace penlet::ui::editor
