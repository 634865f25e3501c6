#include "ui/editor/MarkdownHighlighter.h"

#include "ui/editor/BlockData.h"
#include "ui/editor/MarkdownSyntax.h"

#include <QScopeGuard>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace penlet::ui::editor {

namespace {

const qreal kHeadingScale[7] = {1.0, 2.2, 1.7, 1.3, 1.15, 1.05, 1.0};

void setPixelSize(QTextCharFormat& f, int pixels)
{
    f.setProperty(QTextFormat::FontPixelSize, pixels);
}

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument* document, const EditorTheme& theme)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), m_theme(theme)
{
    // Connected before the base class connects its own restyling, so every change starts a new
    // count of restyled blocks.
    connect(document, &QTextDocument::contentsChange, this, [this, document](int from, int removed, int added) {
        m_passBlocks = 0;
        // as the base class reckons the changed range: every block in it is restyled, whatever
        // its state, so the chain may only be cut after it
        const QTextBlock last = document->findBlock(from + added + (removed > 0 ? 1 : 0));
        m_forcedEnd = last.isValid() ? last.position() + last.length() : std::numeric_limits<int>::max();
    });
    setDocument(document);
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &MarkdownHighlighter::runSlice);
}

void MarkdownHighlighter::setViewRange(int first, int last)
{
    m_viewFirst = first;
    m_viewLast = last;
}

bool MarkdownHighlighter::nearView(int blockNumber) const
{
    return blockNumber >= m_viewFirst - kNearView && blockNumber <= m_viewLast + kNearView;
}

void MarkdownHighlighter::restyleFromCut(int limit)
{
    // the earliest cut first: the blocks after it depend on it
    const auto earliest = std::min_element(m_cuts.cbegin(), m_cuts.cend(), [](const QTextCursor& a, const QTextCursor& b) {
        return a.position() < b.position();
    });
    const QTextBlock block = earliest->block();
    m_cuts.erase(earliest);
    if (!block.isValid())
        return;
    m_passBlocks = 0;
    m_forcedEnd = 0;
    m_passLimit = limit;
    rehighlightBlock(block); // goes on while states change, and may cut again further down
    m_passLimit = kEagerBlocks;
}

void MarkdownHighlighter::runSlice()
{
    if (!m_cuts.isEmpty())
        restyleFromCut(kLazySlice);
    if (!m_cuts.isEmpty())
        m_slices.start();
}

void MarkdownHighlighter::catchUp()
{
    if (m_catchingUp)
        return; // restyling asks for repaints, which land here again
    m_catchingUp = true;
    const auto done = qScopeGuard([this] { m_catchingUp = false; });
    for (;;) {
        int earliest = -1;
        for (const QTextCursor& c : std::as_const(m_cuts)) {
            const int number = c.block().blockNumber();
            if (earliest < 0 || number < earliest)
                earliest = number;
        }
        if (earliest < 0 || earliest > m_viewLast + kNearView)
            return;
        restyleFromCut(kEagerBlocks);
    }
}

QTextCharFormat MarkdownHighlighter::hiddenFormat()
{
    QTextCharFormat f;
    f.setFontPointSize(0.01);
    f.setForeground(Qt::transparent);
    return f;
}

bool MarkdownHighlighter::isRevealed(int blockNumber) const
{
    if (m_first < 0)
        return false;
    if (m_last - m_first + 1 > kRevealCap)
        return blockNumber == m_first || blockNumber == m_last;
    return blockNumber >= m_first && blockNumber <= m_last;
}

void MarkdownHighlighter::setRevealedRange(int first, int last)
{
    if (first == m_first && last == m_last)
        return;
    QTextDocument* doc = document();
    auto changed = [&](int oldFirst, int oldLast, int newFirst, int newLast) {
        QList<int> blocks;
        auto addRange = [&](int a, int b) {
            if (a < 0)
                return;
            if (b - a + 1 > kRevealCap) {
                blocks << a << b;
            } else {
                for (int i = a; i <= b; ++i)
                    blocks << i;
            }
        };
        addRange(oldFirst, oldLast);
        addRange(newFirst, newLast);
        return blocks;
    };
    const QList<int> touched = changed(m_first, m_last, first, last);
    m_first = first;
    m_last = last;
    m_passBlocks = 0;
    m_forcedEnd = 0;
    for (int number : touched) {
        const QTextBlock block = doc->findBlockByNumber(number);
        if (!block.isValid())
            continue;
        auto* data = BlockData::of(block);
        const bool revealed = isRevealed(number);
        if (data && data->revealed != revealed && !data->hasHideableMarkers)
            data->revealed = revealed; // nothing on the line looks different
        else if (!data || data->revealed != revealed)
            rehighlightBlock(block);
    }
}

void MarkdownHighlighter::merge(int start, int length, const QTextCharFormat& add)
{
    // Merge per run of equal formats so nested styles (bold in a heading, a tag in a quote) add up.
    int i = start;
    const int end = start + length;
    while (i < end) {
        QTextCharFormat f = format(i);
        int j = i + 1;
        while (j < end && format(j) == f)
            ++j;
        f.merge(add);
        setFormat(i, j - i, f);
        i = j;
    }
}

void MarkdownHighlighter::highlightBlock(const QString& text)
{
    const int storedState = currentBlockState();
    LineState state = LineState::unpack(previousBlockState());
    ScannedLine line = scanLine(text, state);
    const int newState = state.pack();
    const QTextBlock block = currentBlock();
    if (++m_passBlocks > m_passLimit && newState != storedState && block.position() >= m_forcedEnd
        && !nearView(block.blockNumber())) {
        // Cut the chain: this block is styled right, but keeps its old state, so the base class
        // stops here; the blocks after it are restyled later, starting again from this one.
        setCurrentBlockState(storedState);
        m_cuts.append(QTextCursor(block));
        if (!m_slices.isActive())
            m_slices.start();
    } else {
        setCurrentBlockState(newState);
    }

    const bool revealed = isRevealed(block.blockNumber());
    auto* data = BlockData::of(block);
    if (!data) {
        data = new BlockData;
        setCurrentBlockUserData(data);
    }
    applyLineFormats(text, line, revealed);
    data->hasHideableMarkers = std::any_of(line.spans.cbegin(), line.spans.cend(),
                                           [](const Span& s) { return isHideableMarker(s.kind); });
    data->line = std::move(line);
    data->revealed = revealed;
    ++data->generation;
}

void MarkdownHighlighter::applyLineFormats(const QString& text, const ScannedLine& line, bool revealed)
{
    const int size = int(text.size());
    const int fontSize = m_theme.fontSize;

    // Line-wide style first; spans merge over it.
    QTextCharFormat base;
    switch (line.kind) {
    case LineKind::Heading: {
        const int level = line.headingLevel;
        setPixelSize(base, qRound(fontSize * kHeadingScale[level]));
        base.setFontWeight(level <= 2 ? QFont::Bold : QFont::DemiBold);
        if (level == 1) {
            base.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            base.setFontLetterSpacing(-0.02 * fontSize * kHeadingScale[1]);
        }
        if (level == 6)
            base.setForeground(m_theme.textSecondary);
        break;
    }
    case LineKind::FenceOpen:
    case LineKind::FenceBody:
    case LineKind::FenceClose:
    case LineKind::IndentedCode:
        base.setFontFamilies({m_theme.monospaceFamily});
        setPixelSize(base, qRound(fontSize * 0.92));
        break;
    default:
        break;
    }
    if (line.quoteDepth > 0) {
        base.setForeground(m_theme.textSecondary);
        base.setFontItalic(true);
    }
    if (base.propertyCount() > 0 && size > 0)
        setFormat(0, size, base);

    QTextCharFormat muted;
    muted.setForeground(m_theme.textMuted);

    for (const Span& span : line.spans) {
        QTextCharFormat f;
        switch (span.kind) {
        case SpanKind::Strong:
            f.setFontWeight(QFont::Bold);
            f.setForeground(m_theme.text);
            break;
        case SpanKind::Emphasis:
            f.setFontItalic(true);
            break;
        case SpanKind::Strike:
            f.setFontStrikeOut(true);
            break;
        case SpanKind::InlineCode:
            f.setFontFamilies({m_theme.monospaceFamily});
            setPixelSize(f, qRound(fontSize * 0.92));
            break;
        case SpanKind::LinkText:
            f.setForeground(m_theme.accent);
            f.setFontUnderline(true);
            break;
        case SpanKind::Url:
        case SpanKind::LinkUrl:
            f.setForeground(m_theme.accent);
            break;
        case SpanKind::Tag:
            f.setForeground(m_theme.accent);
            setPixelSize(f, qRound(fontSize * 0.9));
            f.setFontWeight(QFont::Medium);
            break;
        case SpanKind::TaskBox:
            // The painter draws a checkbox over it. Monospace, so "[ ]" and "[x]" take the same
            // room and checked and open items start their text at the same x; the size leaves
            // a little air on both sides of the box.
            f.setForeground(Qt::transparent);
            f.setFontFamilies({m_theme.monospaceFamily});
            setPixelSize(f, qRound(fontSize * kTaskBoxScale));
            break;
        case SpanKind::ListMarker:
        case SpanKind::FenceInfo:
            f = muted;
            break;
        default:
            if (isHideableMarker(span.kind))
                f = muted;
            break;
        }
        if (f.propertyCount() > 0)
            merge(span.start, span.length, f);
    }

    if (!revealed) {
        const QTextCharFormat hidden = hiddenFormat();
        for (const Span& span : line.spans) {
            if (isHideableMarker(span.kind))
                setFormat(span.start, span.length, hidden);
        }
    }

    // Room for a tag chip's side padding: the character before the tag and the tag's last one
    // are followed by that much space, so the chip covers no neighbouring text.
    QTextCharFormat padded;
    padded.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    padded.setFontLetterSpacing(kChipPadding);
    for (const Span& span : line.spans) {
        if (span.kind != SpanKind::Tag || span.length == 0)
            continue;
        if (span.start > 0)
            merge(span.start - 1, 1, padded);
        merge(span.end() - 1, 1, padded);
    }
}

} // namespace penlet::ui::editor
