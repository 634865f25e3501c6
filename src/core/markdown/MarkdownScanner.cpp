/*
 * Classifies one Markdown line at a time for the live preview and records where its markers and
 * styled runs lie. scanLine reads the LineState left by the previous line, tries the block forms
 * in a fixed order (open fence, blank, indented code, quote markers, fence opening, rule, ATX
 * heading, list item, paragraph), and writes the state for the next line. Inline syntax is handled
 * by InlineScanner, whose passes share a per-character "protected" mask: code spans, links and
 * URLs claim their characters first, so later passes (highlights, tags, emphasis) skip them.
 * LineState packs into an int so a highlighter can store it per block.
 */
#include "core/markdown/MarkdownScanner.h"

#include "core/markdown/FenceLanguages.h"

#include <algorithm>

namespace penlet::markdown {

// ListMarker, TaskBox and every styled-text kind reach the default branch and stay visible.
bool isHideableMarker(SpanKind kind)
{
    switch (kind) {
    case SpanKind::HeadingMarker:
    case SpanKind::EmphasisMarker:
    case SpanKind::StrikeMarker:
    case SpanKind::CodeMarker:
    case SpanKind::FenceMarker:
    case SpanKind::LinkMarker:
    case SpanKind::LinkUrl:
    case SpanKind::LinkTitle:
    case SpanKind::QuoteMarker:
    case SpanKind::HighlightMarker:
    case SpanKind::RuleMarker:
        return true;
    default:
        return false;
    }
}

// The switch has no default, so every enumerator needs its own case; the final return is reached
// only by a value outside the enumeration.
QString spanKindName(SpanKind kind)
{
    switch (kind) {
    case SpanKind::HeadingMarker: return QStringLiteral("heading-marker");
    case SpanKind::EmphasisMarker: return QStringLiteral("emphasis-marker");
    case SpanKind::StrikeMarker: return QStringLiteral("strike-marker");
    case SpanKind::CodeMarker: return QStringLiteral("code-marker");
    case SpanKind::FenceMarker: return QStringLiteral("fence-marker");
    case SpanKind::LinkMarker: return QStringLiteral("link-marker");
    case SpanKind::LinkUrl: return QStringLiteral("link-url");
    case SpanKind::LinkTitle: return QStringLiteral("link-title");
    case SpanKind::QuoteMarker: return QStringLiteral("quote-marker");
    case SpanKind::HighlightMarker: return QStringLiteral("highlight-marker");
    case SpanKind::RuleMarker: return QStringLiteral("rule-marker");
    case SpanKind::ListMarker: return QStringLiteral("list-marker");
    case SpanKind::TaskBox: return QStringLiteral("task-box");
    case SpanKind::Strong: return QStringLiteral("strong");
    case SpanKind::Emphasis: return QStringLiteral("emphasis");
    case SpanKind::Strike: return QStringLiteral("strike");
    case SpanKind::InlineCode: return QStringLiteral("code");
    case SpanKind::LinkText: return QStringLiteral("link-text");
    case SpanKind::Url: return QStringLiteral("url");
    case SpanKind::Tag: return QStringLiteral("tag");
    case SpanKind::Highlight: return QStringLiteral("highlight");
    case SpanKind::FenceInfo: return QStringLiteral("fence-info");
    }
    return {};
}

// Same pattern as spanKindName: one case per LineKind, empty string for an out-of-range value.
QString lineKindName(LineKind kind)
{
    switch (kind) {
    case LineKind::Blank: return QStringLiteral("blank");
    case LineKind::Paragraph: return QStringLiteral("paragraph");
    case LineKind::Heading: return QStringLiteral("heading");
    case LineKind::ListItem: return QStringLiteral("list-item");
    case LineKind::Rule: return QStringLiteral("rule");
    case LineKind::FenceOpen: return QStringLiteral("fence-open");
    case LineKind::FenceBody: return QStringLiteral("fence-body");
    case LineKind::FenceClose: return QStringLiteral("fence-close");
    case LineKind::IndentedCode: return QStringLiteral("indented-code");
    }
    return {};
}

// Layout: bits 0-1 hold the mode, bit 2 is set for a tilde fence, bits 3 and up hold the fence
// length. A four-backtick fence packs to 2 | 0 | 4 << 3 = 34; a three-tilde fence packs to 2 | 4 |
// 24 = 30. Other modes pack to their bare number, because their fence fields are always defaults.
int LineState::pack() const
{
    int packed = int(mode);
    if (mode == InFence) {
        packed |= (fenceChar == u'~' ? 1 : 0) << 2;
        // Clamping to 0xFFFF keeps the shifted value within 19 bits, so the result is never
        // negative, which unpack would read as "no state".
        packed |= std::min(fenceLength, 0xFFFF) << 3;
    }
    return packed;
}

// Reverses pack: 34 gives InFence, bit 2 clear so a backtick, and length 34 >> 3 = 4.
LineState LineState::unpack(int packed)
{
    LineState s;
    if (packed < 0)
        return s;
    s.mode = Mode(packed & 3);
    if (s.mode == InFence) {
        s.fenceChar = (packed >> 2) & 1 ? u'~' : u'`';
        s.fenceLength = packed >> 3;
    }
    return s;
}

namespace {

// isSpace accepts only space and tab; isWhite accepts any Unicode white space, line breaks
// included.
bool isSpace(QChar c) { return c == u' ' || c == u'\t'; }
bool isWhite(QChar c) { return c.isSpace(); }
bool isAsciiAlnum(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
bool isTagChar(QChar c) { return isAsciiAlnum(c) || c == u'_' || c == u'-'; }
// Symbols count as punctuation here, which widens the flanking tests in emphasis().
bool isPunct(QChar c) { return c.isPunct() || c.isSymbol(); }

// Counts characters, not columns: a tab counts as one, so the "at most three spaces" checks below
// treat a tab like a single space.
int leadingSpaces(QStringView s)
{
    int i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return i;
}

// True for an empty view as well as for one made only of spaces and tabs.
bool isBlank(QStringView s) { return leadingSpaces(s) == s.size(); }

// A run of at least three backticks or tildes after at most three spaces of indentation.
struct FenceMatch
{
    bool matched = false;
    int start = 0;
    int length = 0;
    QChar ch;
};

// Example: "  ```cpp" gives start 2, length 3 and ch '`'; "```a`b" is rejected because a backtick
// follows the run.
FenceMatch matchFence(QStringView s)
{
    FenceMatch m;
    int i = leadingSpaces(s);
    // More than three characters of indentation, nothing after the indentation, or a first
    // character that is neither fence character means no fence.
    if (i > 3 || i >= s.size() || (s[i] != u'`' && s[i] != u'~'))
        return m;
    const QChar ch = s[i];
    int j = i;
    while (j < s.size() && s[j] == ch)
        ++j;
    if (j - i < 3)
        return m;
    if (ch == u'`' && s.mid(j).contains(u'`'))
        return m; // a backtick fence's info string may not hold backticks
    m.matched = true;
    m.start = i;
    m.length = j - i;
    m.ch = ch;
    return m;
}

// Three or more of the same "-", "*" or "_", with only spaces or tabs between them. "- - -" gives
// true; "**" has a count of 2 and "--a" holds another character, so both give false.
bool isRule(QStringView s)
{
    int i = leadingSpaces(s);
    if (i > 3 || i >= s.size())
        return false;
    const QChar ch = s[i];
    if (ch != u'-' && ch != u'*' && ch != u'_')
        return false;
    int count = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == ch)
            ++count;
        else if (!isSpace(s[i]))
            return false;
    }
    return count >= 3;
}

// Empty spans are dropped, so callers can pass computed gaps that may be zero, such as the space
// between "(" and a link destination.
void addSpan(QList<Span>& spans, int start, int length, SpanKind kind)
{
    if (length > 0)
        spans.append(Span{start, length, kind});
}

// ---- inline scanning -------------------------------------------------------------------------

class InlineScanner
{
public:
    // One protection flag per character of the whole line, all initially false; the scanner writes
    // into the caller's ScannedLine, which must outlive it.
    InlineScanner(QStringView text, ScannedLine& out) : m_text(text), m_out(out), m_protected(text.size(), false) {}

    // The order matters: code spans go first so their contents are never read as links or
    // emphasis; links go before bare URLs so a URL inside a destination is not marked twice;
    // emphasis runs last and protects nothing.
    void run(int from, int to)
    {
        codeSpans(from, to);
        autolinksAndLinks(from, to);
        bareUrls(from, to);
        highlights(from, to);
        tags(from, to);
        emphasis(from, to);
    }

private:
    // protect clamps to the text size, but isProtected does not, so callers must keep start +
    // length within the text.
    void protect(int start, int length)
    {
        for (int i = start; i < start + length && i < m_protected.size(); ++i)
            m_protected[i] = true;
    }
    bool isProtected(int start, int length) const
    {
        for (int i = start; i < start + length; ++i)
            if (m_protected[i])
                return true;
        return false;
    }

    // An opening run of n backticks closes only on a later run of exactly n. In "``a`b``" the
    // opener [0,2) skips the single backtick at 3 and closes at 5: markers [0,2) and [5,7), code
    // [2,5). The whole span, markers included, is then protected.
    void codeSpans(int from, int to)
    {
        int i = from;
        while (i < to) {
            // A backtick right after a backslash opens nothing; the check looks back only inside
            // the scanned range.
            if (m_text[i] != u'`' || (i > from && m_text[i - 1] == u'\\')) {
                ++i;
                continue;
            }
            int runEnd = i;
            while (runEnd < to && m_text[runEnd] == u'`')
                ++runEnd;
            const int n = runEnd - i;
            // find a closing run of exactly n backticks
            int j = runEnd;
            int close = -1;
            while (j < to) {
                if (m_text[j] != u'`') {
                    ++j;
                    continue;
                }
                int k = j;
                while (k < to && m_text[k] == u'`')
                    ++k;
                if (k - j == n) {
                    close = j;
                    break;
                }
                j = k;
            }
            // Without a closer the whole run is skipped, so "```x" with no later triple run does
            // not retry its backticks as shorter openers.
            if (close < 0) {
                i = runEnd;
                continue;
            }
            addSpan(m_out.spans, i, n, SpanKind::CodeMarker);
            addSpan(m_out.spans, runEnd, close - runEnd, SpanKind::InlineCode);
            addSpan(m_out.spans, close, n, SpanKind::CodeMarker);
            protect(i, close + n - i);
            i = close + n;
        }
    }

    // The matching "]" for the "[" at `open`, honouring nesting, escapes and protected code.
    int matchBracket(int open, int to) const
    {
        // Depth starts at 0 and reaches 1 at the "[" at `open`. Protected characters are skipped,
        // so in "[a `]` b]" the "]" inside the code span is ignored and the last one matches; an
        // unbalanced bracket gives -1.
        int depth = 0;
        for (int i = open; i < to; ++i) {
            if (m_protected[i])
                continue;
            const QChar c = m_text[i];
            // A backslash skips the next character, so "\]" never closes.
            if (c == u'\\') {
                ++i;
                continue;
            }
            if (c == u'[')
                ++depth;
            else if (c == u']' && --depth == 0)
                return i;
        }
        return -1;
    }

    // Recognises two forms: "<...>" autolinks and inline links "[text](destination "title")",
    // including images written with a leading "!".
    void autolinksAndLinks(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            if (m_protected[i])
                continue;
            const QChar c = m_text[i];
            if (c == u'\\') {
                ++i;
                continue;
            }
            if (c == u'<') {
                // close is an offset from i, and close > 1 demands at least one character between
                // the angle brackets; a "<" that forms no autolink stays plain text.
                const int close = m_text.mid(i, to - i).indexOf(u'>');
                if (close > 1) {
                    const QStringView inner = m_text.mid(i + 1, close - 1);
                    const int colon = inner.indexOf(u':');
                    // A URI needs a scheme of at least two characters before ":", must start with
                    // an ASCII letter or digit, and may not hold a space or "<". Anything else
                    // holding "@" and no space is taken as an e-mail address and gets a "mailto:"
                    // target.
                    const bool uri = colon >= 2 && !inner.contains(u' ') && !inner.contains(u'<')
                        && isAsciiAlnum(inner[0]);
                    const bool email = !uri && inner.contains(u'@') && !inner.contains(u' ');
                    if (uri || email) {
                        addSpan(m_out.spans, i, 1, SpanKind::LinkMarker);
                        addSpan(m_out.spans, i + 1, close - 1, SpanKind::Url);
                        addSpan(m_out.spans, i + close, 1, SpanKind::LinkMarker);
                        m_out.links.append(LinkTarget{i, close + 1, (email ? QStringLiteral("mailto:") : QString()) + inner.toString()});
                        protect(i, close + 1);
                        // Moves i to ">"; the loop's increment steps past it.
                        i += close;
                    }
                }
                continue;
            }
            if (c != u'[')
                continue;
            // The "!" must sit right before "[" inside the range and be unprotected; the link's
            // opening marker then covers both characters.
            const bool image = i > from && m_text[i - 1] == u'!' && !m_protected[i - 1];
            const int close = matchBracket(i, to);
            // "(" must follow "]" directly, so "[a][b]" and "[a] (b)" are not links here.
            if (close < 0 || close + 1 >= to || m_text[close + 1] != u'(')
                continue;
            // destination: up to white space or the ")" that balances the "("
            int j = close + 2;
            while (j < to && isSpace(m_text[j]))
                ++j;
            const int destStart = j;
            int parens = 0;
            if (j < to && m_text[j] == u'<') {
                while (j < to && m_text[j] != u'>')
                    ++j;
                if (j < to)
                    ++j;
            } else {
                while (j < to && !isWhite(m_text[j])) {
                    if (m_text[j] == u'(')
                        ++parens;
                    else if (m_text[j] == u')') {
                        if (parens == 0)
                            break;
                        --parens;
                    }
                    ++j;
                }
            }
            const int destEnd = j;
            while (j < to && isSpace(m_text[j]))
                ++j;
            int titleStart = -1;
            int titleEnd = -1;
            // The title may be delimited by double quotes, single quotes or parentheses; an
            // unterminated title abandons the whole link.
            if (j < to && (m_text[j] == u'"' || m_text[j] == u'\'' || m_text[j] == u'(')) {
                const QChar closeCh = m_text[j] == u'(' ? u')' : m_text[j];
                int k = j + 1;
                while (k < to && m_text[k] != closeCh)
                    ++k;
                if (k >= to)
                    continue;
                titleStart = j;
                titleEnd = k + 1;
                j = k + 1;
                while (j < to && isSpace(m_text[j]))
                    ++j;
            }
            if (j >= to || m_text[j] != u')')
                continue;
            // For `[ab](u "t")` this gives LinkMarker [0,1), LinkText [1,3), LinkMarker [3,5),
            // LinkUrl [5,6), LinkMarker [6,7), LinkTitle [7,10) and LinkMarker [10,11); the empty
            // gaps are dropped by addSpan. The link target is "u" over [0,11).
            const int linkStart = image ? i - 1 : i;
            addSpan(m_out.spans, linkStart, i + 1 - linkStart, SpanKind::LinkMarker);
            addSpan(m_out.spans, i + 1, close - i - 1, SpanKind::LinkText);
            addSpan(m_out.spans, close, 2, SpanKind::LinkMarker);
            addSpan(m_out.spans, close + 2, destStart - close - 2, SpanKind::LinkMarker);
            addSpan(m_out.spans, destStart, destEnd - destStart, SpanKind::LinkUrl);
            if (titleStart >= 0) {
                addSpan(m_out.spans, destEnd, titleStart - destEnd, SpanKind::LinkMarker);
                addSpan(m_out.spans, titleStart, titleEnd - titleStart, SpanKind::LinkTitle);
                addSpan(m_out.spans, titleEnd, j - titleEnd, SpanKind::LinkMarker);
            } else {
                addSpan(m_out.spans, destEnd, j - destEnd, SpanKind::LinkMarker);
            }
            addSpan(m_out.spans, j, 1, SpanKind::LinkMarker);
            QString target = m_text.mid(destStart, destEnd - destStart).toString();
            // Angle brackets around a destination are marked as part of the URL span but are
            // stripped from the clickable target.
            if (target.startsWith(u'<') && target.endsWith(u'>'))
                target = target.mid(1, target.size() - 2);
            m_out.links.append(LinkTarget{linkStart, j + 1 - linkStart, target});
            // the brackets and destination are not inline content; the text stays scannable
            protect(linkStart, i + 1 - linkStart);
            protect(close, j + 1 - close);
            // Leaves i on the closing ")"; the loop's increment steps past it.
            i = j;
        }
    }

    // A URL starts only where the previous character is not an ASCII letter, digit or "/", with a
    // case-insensitive prefix. It runs to white space, "<" or a protected character, after which
    // trailing punctuation is trimmed.
    void bareUrls(int from, int to)
    {
        static const QLatin1String prefixes[] = {QLatin1String("https://"), QLatin1String("http://"),
                                                 QLatin1String("www.")};
        for (int i = from; i < to; ++i) {
            if (m_protected[i])
                continue;
            if (i > from && (isAsciiAlnum(m_text[i - 1]) || m_text[i - 1] == u'/'))
                continue;
            int prefixLength = 0;
            for (const auto& p : prefixes) {
                if (m_text.mid(i, to - i).startsWith(p, Qt::CaseInsensitive)) {
                    prefixLength = int(p.size());
                    break;
                }
            }
            if (prefixLength == 0)
                continue;
            int j = i + prefixLength;
            while (j < to && !isWhite(m_text[j]) && m_text[j] != u'<' && !m_protected[j])
                ++j;
            // trailing punctuation is not part of a bare URL; an unbalanced ")" neither
            while (j > i + prefixLength) {
                const QChar last = m_text[j - 1];
                if (QStringView(u"?!.,:*_~'\"").contains(last)) {
                    --j;
                } else if (last == u')') {
                    const QStringView url = m_text.mid(i, j - i);
                    if (url.count(u'(') < url.count(u')'))
                        --j;
                    else
                        break;
                } else {
                    break;
                }
            }
            if (j <= i + prefixLength)
                continue;
            addSpan(m_out.spans, i, j - i, SpanKind::Url);
            QString target = m_text.mid(i, j - i).toString();
            if (prefixLength == 4)
                target.prepend(QStringLiteral("https://"));
            m_out.links.append(LinkTarget{i, j - i, target});
            protect(i, j - i);
            i = j - 1;
        }
    }

    // A highlight is exactly "==", text without "=", then exactly "==". In "a ==b== c" this gives
    // markers [2,4) and [5,7) and Highlight [4,5). Only the markers are protected, so emphasis
    // inside a highlight is still found.
    void highlights(int from, int to)
    {
        int i = from;
        while (i + 1 < to) {
            if (m_protected[i] || m_text[i] != u'=' || m_text[i + 1] != u'=' || (i + 2 < to && m_text[i + 2] == u'=')
                || (i > from && m_text[i - 1] == u'=')) {
                ++i;
                continue;
            }
            int j = i + 2;
            while (j < to && m_text[j] != u'=' && !m_protected[j])
                ++j;
            if (j + 1 < to && j > i + 2 && m_text[j] == u'=' && m_text[j + 1] == u'='
                && (j + 2 >= to || m_text[j + 2] != u'=')) {
                addSpan(m_out.spans, i, 2, SpanKind::HighlightMarker);
                addSpan(m_out.spans, i + 2, j - i - 2, SpanKind::Highlight);
                addSpan(m_out.spans, j, 2, SpanKind::HighlightMarker);
                protect(i, 2);
                protect(j, 2);
                i = j + 2;
            } else {
                // After a failed match, scanning resumes at the "=" or protected character that
                // stopped the search, not back inside the text.
                i = j > i + 2 ? j : i + 1;
            }
        }
    }

    void tags(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            if (m_protected[i] || m_text[i] != u'#')
                continue;
            // The look-back uses the whole line, not `from`, so a letter or digit just before the
            // range still blocks a tag.
            if (i > 0 && isAsciiAlnum(m_text[i - 1]))
                continue;
            // The view is cut at `to`, so a tag never runs past the scanned range; one overlapping
            // a protected span is rejected.
            const int length = tagLengthAt(m_text.mid(0, to), i);
            if (length == 0 || isProtected(i, length))
                continue;
            addSpan(m_out.spans, i, length, SpanKind::Tag);
            protect(i, length);
            i += length - 1;
        }
    }

    // pos and length locate the run; remaining counts its characters not yet paired; canOpen and
    // canClose come from the flanking tests.
    struct Delimiter
    {
        int pos;
        int length;
        int remaining;
        QChar ch;
        bool canOpen;
        bool canClose;
    };

    // Works in two phases: collect runs of "*", "_" and "~", then pair closers with earlier
    // openers. Characters outside the line count as spaces, while those before `from` (a list
    // marker, say) are read as they are.
    void emphasis(int from, int to)
    {
        QList<Delimiter> delims;
        for (int i = from; i < to;) {
            const QChar c = m_text[i];
            // A backslash hides the character after it from delimiter runs.
            if (c == u'\\') {
                i += 2;
                continue;
            }
            if (m_protected[i] || (c != u'*' && c != u'_' && c != u'~')) {
                ++i;
                continue;
            }
            int j = i;
            while (j < to && m_text[j] == c && !m_protected[j])
                ++j;
            const QChar before = i > 0 ? m_text[i - 1] : QChar(u' ');
            const QChar after = j < m_text.size() ? m_text[j] : QChar(u' ');
            const bool left = !isWhite(after) && (!isPunct(after) || isWhite(before) || isPunct(before));
            const bool right = !isWhite(before) && (!isPunct(before) || isWhite(after) || isPunct(after));
            bool canOpen = left;
            bool canClose = right;
            // Underscores may not open or close inside a word, so "snake_case_name" yields no
            // emphasis.
            if (c == u'_') {
                canOpen = left && (!right || isPunct(before));
                canClose = right && (!left || isPunct(after));
            }
            if (c == u'~' && j - i > 2) {
                i = j;
                continue; // three or more tildes are no strikethrough
            }
            delims.append(Delimiter{i, j - i, j - i, c, canOpen, canClose});
            i = j;
        }

        // Each closer, left to right, pairs with the nearest earlier compatible opener until it
        // runs out or none is left. Tildes need equal remaining counts, so "~a~~" does not match.
        // The rule of three skips a pair whose summed lengths are a multiple of 3 when either side
        // can both open and close, unless both lengths are multiples of 3.
        for (int ci = 0; ci < delims.size(); ++ci) {
            Delimiter& closer = delims[ci];
            while (closer.canClose && closer.remaining > 0) {
                int oi = ci - 1;
                for (; oi >= 0; --oi) {
                    const Delimiter& o = delims[oi];
                    if (o.ch != closer.ch || !o.canOpen || o.remaining == 0)
                        continue;
                    if (o.ch == u'~') {
                        if (o.remaining != closer.remaining)
                            continue;
                    } else if ((o.canClose || closer.canOpen) && (o.length + closer.length) % 3 == 0
                               && !(o.length % 3 == 0 && closer.length % 3 == 0)) {
                        continue;
                    }
                    break;
                }
                if (oi < 0)
                    break;
                Delimiter& opener = delims[oi];
                // Two characters are used when both sides have at least two, giving Strong. In
                // "***a***" the first round marks [1,3) and [4,6) as strong markers, and the
                // second marks [0,1) and [6,7) as emphasis markers around Emphasis [1,6).
                int use = opener.remaining >= 2 && closer.remaining >= 2 ? 2 : 1;
                // A strikethrough uses the closer's whole remainder, which the match rule made
                // equal to the opener's.
                if (closer.ch == u'~')
                    use = closer.remaining;
                // Opener marks are taken from the inner end of its run and closer marks from the
                // inner start of the closer, so later pairs nest outside earlier ones.
                const int openMarkStart = opener.pos + opener.remaining - use;
                const int closeMarkStart = closer.pos + (closer.length - closer.remaining);
                const SpanKind markKind = closer.ch == u'~' ? SpanKind::StrikeMarker : SpanKind::EmphasisMarker;
                const SpanKind textKind = closer.ch == u'~' ? SpanKind::Strike
                                                            : (use == 2 ? SpanKind::Strong : SpanKind::Emphasis);
                addSpan(m_out.spans, openMarkStart, use, markKind);
                addSpan(m_out.spans, openMarkStart + use, closeMarkStart - openMarkStart - use, textKind);
                addSpan(m_out.spans, closeMarkStart, use, markKind);
                opener.remaining -= use;
                closer.remaining -= use;
                // Runs between the pair are retired, so nothing can pair across a finished span.
                for (int k = oi + 1; k < ci; ++k)
                    delims[k].remaining = 0;
            }
        }
    }

    QStringView m_text;
    ScannedLine& m_out;
    QList<bool> m_protected;
};

} // namespace

// Example: at position 0 of "#a/b/ x" the segment "a" ends at 2, "/b" extends the tag to 4, and
// the final "/" has no segment, so the length is 4. "#/a" and "x#a" both give 0; a tag may start
// with a digit, so "#1" gives 2.
int tagLengthAt(QStringView text, int pos)
{
    if (pos < 0 || pos >= text.size() || text[pos] != u'#')
        return 0;
    if (pos > 0 && isAsciiAlnum(text[pos - 1]))
        return 0;
    int i = pos + 1;
    int segmentStart = i;
    while (i < text.size() && isTagChar(text[i]))
        ++i;
    if (i == segmentStart)
        return 0;
    int end = i;
    while (i < text.size() && text[i] == u'/') {
        segmentStart = ++i;
        while (i < text.size() && isTagChar(text[i]))
            ++i;
        if (i == segmentStart)
            break; // a trailing "/" is not part of the tag
        end = i;
    }
    return end - pos;
}

// A bullet is "-", "*" or "+"; an ordered marker is one to nine digits followed by "." or ")".
// When nothing matches, the result still carries indent and markerStart. Example: "- [x] done"
// gives marker "-", spacingLength 1, taskBoxStart 2, taskChecked true and contentStart 6.
ListItemMatch matchListItem(QStringView line)
{
    ListItemMatch m;
    int i = leadingSpaces(line);
    m.indent = i;
    m.markerStart = i;
    if (i >= line.size())
        return m;
    int markerEnd = i;
    if (line[i] == u'-' || line[i] == u'*' || line[i] == u'+') {
        markerEnd = i + 1;
    } else {
        // A tenth digit stops the loop on a digit rather than "." or ")", so "1234567890." is no
        // list item.
        while (markerEnd < line.size() && line[markerEnd].isDigit() && markerEnd - i < 9)
            ++markerEnd;
        if (markerEnd == i || markerEnd >= line.size() || (line[markerEnd] != u'.' && line[markerEnd] != u')'))
            return m;
        ++markerEnd;
    }
    int j = markerEnd;
    while (j < line.size() && isSpace(line[j]))
        ++j;
    // A bare marker at the end of the line, such as "-", still matches as an empty item.
    if (j == markerEnd && j < line.size())
        return m; // "-text" is no list item
    m.matched = true;
    m.marker = line.mid(i, markerEnd - i).toString();
    m.spacingLength = j - markerEnd;
    m.contentStart = j;
    // The box must be followed by white space or the end of the line; contentStart then moves past
    // the box and the spaces after it.
    if (j + 3 <= line.size() && line[j] == u'[' && line[j + 2] == u']'
        && (line[j + 1] == u' ' || line[j + 1] == u'x' || line[j + 1] == u'X')
        && (j + 3 == line.size() || isWhite(line[j + 3]))) {
        m.taskBoxStart = j;
        m.taskChecked = line[j + 1] != u' ';
        int k = j + 3;
        while (k < line.size() && isSpace(line[k]))
            ++k;
        m.contentStart = k;
    }
    return m;
}

// state is read as the previous line's result and overwritten for the next line. Each branch below
// returns, so the first block form that matches wins.
ScannedLine scanLine(QStringView line, LineState& state)
{
    ScannedLine out;
    const LineState in = state;

    // Inside a fence, only a run of the same character at least as long as the opener, with
    // nothing but spaces after it, closes. After a "````" opener, "```" stays body while "`````"
    // closes. Body lines get no spans.
    if (in.mode == LineState::InFence) {
        const FenceMatch f = matchFence(line);
        if (f.matched && f.ch == in.fenceChar && f.length >= in.fenceLength && isBlank(line.mid(f.start + f.length))) {
            out.kind = LineKind::FenceClose;
            addSpan(out.spans, f.start, f.length, SpanKind::FenceMarker);
            state = LineState{};
        } else {
            out.kind = LineKind::FenceBody;
        }
        return out;
    }

    // A blank line resets the state, so no paragraph continues across it; indented code alone
    // survives, so blank lines inside a code block do not end it.
    if (isBlank(line)) {
        out.kind = LineKind::Blank;
        state = LineState{};
        if (in.mode == LineState::InIndentedCode)
            state.mode = LineState::InIndentedCode; // a blank line does not end indented code
        return out;
    }

    // Indented code: four columns of indentation not continuing a paragraph.
    const int indent = leadingSpaces(line);
    // Any tab in the leading white space counts as enough indentation, because leadingSpaces
    // counts characters, not columns.
    const bool tabIndent = indent > 0 && line.left(indent).contains(u'\t');
    // Deep indentation after a paragraph line continues that paragraph, and an indented list item
    // such as "    - a" stays a list item rather than becoming code.
    if ((indent >= 4 || tabIndent) && in.mode != LineState::AfterParagraph && !matchListItem(line).matched) {
        out.kind = LineKind::IndentedCode;
        state = LineState{LineState::InIndentedCode, {}, 0};
        return out;
    }

    // Quote markers: ">" with an optional space, possibly nested.
    int pos = 0;
    // Each ">" may follow up to three spaces (tabs do not count here) and takes one optional space
    // or tab. "> > a" gives markers [0,2) and [2,4), depth 2 and rest "a".
    for (;;) {
        int i = pos;
        int spaces = 0;
        while (i < line.size() && line[i] == u' ' && spaces < 3) {
            ++i;
            ++spaces;
        }
        if (i >= line.size() || line[i] != u'>')
            break;
        int end = i + 1;
        if (end < line.size() && isSpace(line[end]))
            ++end;
        addSpan(out.spans, i, end - i, SpanKind::QuoteMarker);
        ++out.quoteDepth;
        pos = end;
    }
    const QStringView rest = line.mid(pos);

    // The default outgoing state lets the next line continue a paragraph; branches that end a
    // block reset it.
    state = LineState{LineState::AfterParagraph, {}, 0};
    InlineScanner inlines(line, out);

    // Fences open only outside quotes; inside a quote a "```" line falls through to the paragraph
    // handling.
    if (out.quoteDepth == 0) {
        const FenceMatch f = matchFence(line);
        if (f.matched) {
            out.kind = LineKind::FenceOpen;
            addSpan(out.spans, f.start, f.length, SpanKind::FenceMarker);
            // For "```  c++ extra" the FenceInfo span covers "c++ extra" without trailing blanks,
            // and the language is resolved from the first word, "c++".
            const int infoStart = f.start + f.length + leadingSpaces(line.mid(f.start + f.length));
            QStringView info = line.mid(infoStart).trimmed();
            addSpan(out.spans, infoStart, int(info.size()), SpanKind::FenceInfo);
            int wordEnd = 0;
            while (wordEnd < info.size() && !isWhite(info[wordEnd]))
                ++wordEnd;
            out.fenceLanguage = resolveFenceLanguage(info.left(wordEnd));
            state = LineState{LineState::InFence, f.ch, f.length};
            return out;
        }
    }

    // A line holding only quote markers, such as "> ", stays inside the quote as an empty
    // paragraph yet resets the state like a blank line.
    if (isBlank(rest)) {
        out.kind = out.quoteDepth > 0 ? LineKind::Paragraph : LineKind::Blank;
        state = LineState{};
        return out;
    }

    // Rules are tested before headings and list items, so "- - -" and "* * *" become rules. The
    // marker span runs to the line's end, trailing spaces included.
    if (isRule(rest)) {
        out.kind = LineKind::Rule;
        const int i = pos + leadingSpaces(rest);
        addSpan(out.spans, i, int(line.size()) - i, SpanKind::RuleMarker);
        state = LineState{};
        return out;
    }

    // ATX heading
    {
        // One to six "#" after at most three spaces, then a space, a tab or the end of the line;
        // "#Title" and "####### x" are not headings here. In "## Notes ##  " the marker is [0,3),
        // the closing marker is [8,13) and inline text is [3,8).
        int i = pos + leadingSpaces(rest);
        int hashes = 0;
        while (i + hashes < line.size() && line[i + hashes] == u'#')
            ++hashes;
        if (i - pos <= 3 && hashes >= 1 && hashes <= 6 && (i + hashes == line.size() || isSpace(line[i + hashes]))) {
            out.kind = LineKind::Heading;
            out.headingLevel = hashes;
            // The marker span includes the single space or tab after the hashes when there is one.
            const int markerEnd = i + hashes + (i + hashes < line.size() ? 1 : 0);
            addSpan(out.spans, i, markerEnd - i, SpanKind::HeadingMarker);
            // optional closing sequence: white space, "#"s, trailing white space
            int end = int(line.size());
            while (end > markerEnd && isSpace(line[end - 1]))
                --end;
            int closeStart = end;
            while (closeStart > markerEnd && line[closeStart - 1] == u'#')
                --closeStart;
            // The closing "#"s must follow white space or the marker itself, so "# C#" keeps its
            // "#" as text, while in "# #" the whole heading is marker.
            if (closeStart < end && (closeStart == markerEnd || isSpace(line[closeStart - 1]))) {
                int spaceStart = closeStart;
                while (spaceStart > markerEnd && isSpace(line[spaceStart - 1]))
                    --spaceStart;
                addSpan(out.spans, spaceStart, int(line.size()) - spaceStart, SpanKind::HeadingMarker);
                end = spaceStart;
            }
            inlines.run(markerEnd, end);
            // A heading resets the state, so the next line never continues it as a paragraph.
            state = LineState{};
            // Spans are appended pass by pass and must be sorted to keep ScannedLine's order by
            // start.
            std::sort(out.spans.begin(), out.spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
            return out;
        }
    }

    // matchListItem sees only the text after the quote markers, so each offset it returns is
    // shifted by pos.
    const ListItemMatch item = matchListItem(rest);
    int contentStart = pos;
    if (item.matched) {
        out.kind = LineKind::ListItem;
        addSpan(out.spans, pos + item.markerStart, int(item.marker.size()), SpanKind::ListMarker);
        // Task boxes apply only to bullets. An ordered item's content starts right after its
        // marker and spacing, so in "1. [x] a" the "[x]" stays inline text.
        const bool bullet = !item.marker.front().isDigit();
        if (bullet && item.taskBoxStart >= 0) {
            out.taskBoxStart = pos + item.taskBoxStart;
            out.taskChecked = item.taskChecked;
            addSpan(out.spans, out.taskBoxStart, 3, SpanKind::TaskBox);
        }
        // For "> - [ ] buy": pos 2, ListMarker [2,3), TaskBox [4,7), content from 8.
        contentStart = pos + (bullet ? item.contentStart : item.markerStart + int(item.marker.size()) + item.spacingLength);
    } else {
        out.kind = LineKind::Paragraph;
    }
    inlines.run(contentStart, int(line.size()));
    // The stable sort keeps spans that share a start in the order the passes added them.
    std::stable_sort(out.spans.begin(), out.spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    return out;
}

} // namespace penlet::markdown
