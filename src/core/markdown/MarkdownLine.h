#pragma once

#include <QList>
#include <QString>

namespace penlet::markdown {

// What one line of a Markdown document is, as far as the live preview cares. The scanner is
// line-oriented: the only state carried from line to line is LineState, so re-highlighting can
// stop at the first line whose incoming state did not change.

enum class LineKind {
    Blank,
    Paragraph,
    Heading,
    ListItem,
    Rule,
    FenceOpen,
    FenceBody,
    FenceClose,
    IndentedCode,
};

enum class SpanKind {
    // Markers: hidden off the caret lines, muted on them.
    HeadingMarker,
    EmphasisMarker,
    StrikeMarker,
    CodeMarker,
    FenceMarker,
    LinkMarker,
    LinkUrl,
    LinkTitle,
    QuoteMarker,
    HighlightMarker,
    RuleMarker,
    // Markers that always stay visible.
    ListMarker,
    TaskBox,
    // Styled text.
    Strong,
    Emphasis,
    Strike,
    InlineCode,
    LinkText,
    Url,
    Tag,
    Highlight,
    FenceInfo,
};

bool isHideableMarker(SpanKind kind);
QString spanKindName(SpanKind kind);
QString lineKindName(LineKind kind);

struct Span
{
    int start = 0;
    int length = 0;
    SpanKind kind = SpanKind::Strong;

    int end() const { return start + length; }
    bool operator==(const Span&) const = default;
};

// A clickable link target: [start, start + length) is the whole link in the line.
struct LinkTarget
{
    int start = 0;
    int length = 0;
    QString target;
};

struct ScannedLine
{
    LineKind kind = LineKind::Blank;
    int headingLevel = 0; // 1..6 for headings
    int quoteDepth = 0;
    int taskBoxStart = -1; // position of "[" of a task box, or -1
    bool taskChecked = false;
    QString fenceLanguage; // resolved language of a fence's info string (on FenceOpen and its body)
    QList<Span> spans;     // ordered by start
    QList<LinkTarget> links;
};

// The state passed from one line to the next. Comparable, and small enough to pack into the
// int a QSyntaxHighlighter keeps per block.
struct LineState
{
    enum Mode : int { Start = 0, AfterParagraph = 1, InFence = 2, InIndentedCode = 3 };
    Mode mode = Start;
    QChar fenceChar;
    int fenceLength = 0;

    int pack() const;
    static LineState unpack(int packed); // -1 (a highlighter's "no state") gives Start
    bool operator==(const LineState&) const = default;
};

} // namespace penlet::markdown
