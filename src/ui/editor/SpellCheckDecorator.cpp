/*
 * Finds misspelt prose words in the lines now on screen and shows them as underlines in the view's
 * Spelling selection layer. recheckNow() splits each visible block into candidate words, drops
 * those on code lines or inside link, URL, tag and inline code spans as reported by scanOf(), asks
 * the shared checker about the rest, and replaces the layer only when the set of ranges changed. A
 * single-shot timer drives rechecks: at once at start and on scrolling, and after kTypingPauseMs
 * without edits while typing. In raw mode scanOf() keeps a cache of packed line states, which each
 * edit cuts back to the edited block.
 */
#include "ui/editor/SpellCheckDecorator.h"

#include "ui/editor/BlockData.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/MarkdownSyntax.h"

#include <QTextBlock>

#include <algorithm>
#include <utility>

namespace penlet::ui::editor {

namespace {

struct Word
{
    int start;
    int length;
};

// Fenced and indented code lines drop every word; otherwise a word is skipped when its range
// [start, end) overlaps any listed span kind, even by one character.
bool skipped(const ScannedLine& line, int start, int end)
{
    switch (line.kind) {
    case LineKind::FenceOpen:
    case LineKind::FenceBody:
    case LineKind::FenceClose:
    case LineKind::IndentedCode:
        return true;
    default:
        break;
    }
    for (const Span& s : line.spans) {
        const bool code = s.kind == SpanKind::InlineCode || s.kind == SpanKind::Url || s.kind == SpanKind::LinkUrl
            || s.kind == SpanKind::Tag || s.kind == SpanKind::LinkTitle || s.kind == SpanKind::LinkText;
        if (code && start < s.end() && end > s.start)
            return true;
    }
    return false;
}

QList<Word> words(const QString& text)
{
    QList<Word> out;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (!text[i].isLetter()) {
            ++i;
            continue;
        }
        int j = i;
        bool digit = false;
        // A straight or typographic apostrophe stays in the word only when a letter follows, so
        // "don't" is one word and a closing quote is not part of it.
        while (j < n && (text[j].isLetterOrNumber() || ((text[j] == u'\'' || text[j] == u'\u2019') && j + 1 < n && text[j + 1].isLetter()))) {
            // Words start with a letter, but one that contains any digit, such as "mp3", is not
            // checked.
            digit = digit || text[j].isDigit();
            ++j;
        }
        // A word followed by ':', '@', '/' or a dot before a letter looks like part of an address
        // or path and is dropped; one-letter words are dropped too.
        const bool url = j < n && (text[j] == u':' || text[j] == u'@' || text[j] == u'/' || (text[j] == u'.' && j + 1 < n && text[j + 1].isLetter()));
        if (!digit && !url && j - i > 1)
            out.append(Word{i, j - i});
        // The character at j is not a letter, digit or inner apostrophe, so the outer loop steps
        // over it next.
        i = j;
    }
    return out;
}

} // namespace

SpellCheckDecorator::SpellCheckDecorator(EditorView* view, const QString& dictionaryBasePath)
    : QObject(view), m_view(view), m_checker(SpellChecker::shared(dictionaryBasePath))
{
    if (!m_checker->isAvailable())
        return;
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SpellCheckDecorator::recheckNow);
    // Lines scrolled into view are checked at once; while typing, the check waits for a pause
    // so a half-typed word is not underlined and keystrokes stay cheap.
    connect(view, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int dy) {
        // A nonzero dy means the view scrolled and new lines are visible, so the check runs at the
        // next event loop pass.
        if (dy != 0)
            m_timer.start(0);
    });
    connect(view->document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (!removed && !added)
            return;
        // Raw states from the edited block down may be stale, so the valid prefix ends just before
        // that block.
        m_rawValid = std::min(m_rawValid, m_view->document()->findBlock(position).blockNumber());
        // Each edit restarts the 150 ms wait, so steady typing keeps postponing the check; a
        // pending zero-interval check after a scroll is left as it is.
        if (!m_timer.isActive() || m_timer.interval() > 0)
            m_timer.start(kTypingPauseMs);
    });
    m_timer.start(0);
}

ScannedLine SpellCheckDecorator::scanOf(const QTextBlock& block)
{
    // In live preview the highlighter has already stored the line's scan in the block data.
    if (const auto* data = BlockData::of(block))
        return data->line;
    // Raw mode: carry the line state down from the last block known, then scan this one.
    const int number = block.blockNumber();
    // Keeps the valid prefix within the stored states before they are indexed.
    m_rawValid = std::min<int>(m_rawValid, int(m_rawStates.size()));
    if (m_rawStates.size() < m_view->document()->blockCount())
        m_rawStates.resize(m_view->document()->blockCount());
    // For a block inside the valid prefix the state comes straight from the block above it: block
    // 5 with 10 valid states starts from m_rawStates[4].
    const int known = std::min(m_rawValid, number);
    LineState state = known > 0 ? LineState::unpack(m_rawStates[known - 1]) : LineState();
    // Runs only while the prefix ends above the block, scanning and storing each block in between;
    // walking down the visible lines therefore scans each line once.
    for (QTextBlock b = m_view->document()->findBlockByNumber(m_rawValid); b.isValid() && m_rawValid < number; b = b.next()) {
        scanLine(b.text(), state);
        m_rawStates[m_rawValid++] = state.pack();
    }
    ScannedLine line = scanLine(block.text(), state);
    // This block's state is stored only when it extends the valid prefix by exactly one.
    if (m_rawValid == number)
        m_rawStates[m_rawValid++] = state.pack();
    return line;
}

void SpellCheckDecorator::recheckNow()
{
    if (!m_checker->isAvailable())
        return;
    QList<std::pair<int, int>> found; // start, end
    for (const auto& shown : m_view->shownBlocks(0, m_view->viewport()->height())) {
        const QTextBlock& b = shown.block;
        const QString text = b.text();
        const ScannedLine line = scanOf(b);
        for (const Word& w : words(text)) {
            if (skipped(line, w.start, w.start + w.length))
                continue;
            if (m_checker->isCorrect(text.mid(w.start, w.length)))
                continue;
            found.append({b.position() + w.start, b.position() + w.start + w.length});
        }
    }
    // The old underlines moved with the edit (their cursors track the text); setting equal ones
    // again would only repaint, and new cursors are only made when something differs.
    const auto& current = m_view->selections().get(ExtraSelectionOwner::Layer::Spelling);
    // Equal means the same ranges in the same order, compared with the live positions of the
    // existing underline cursors.
    const bool same = current.size() == found.size()
        && std::equal(current.begin(), current.end(), found.begin(), [](const auto& a, const auto& b) {
               return a.cursor.selectionStart() == b.first && a.cursor.selectionEnd() == b.second;
           });
    if (same)
        return;
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(m_view->theme().destructive);
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(found.size());
    for (const auto& [start, end] : found) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(m_view->document());
        s.cursor.setPosition(start);
        s.cursor.setPosition(end, QTextCursor::KeepAnchor);
        s.format = format;
        marks.append(s);
    }
    m_view->selections().set(ExtraSelectionOwner::Layer::Spelling, marks);
}

QTextCursor SpellCheckDecorator::misspeltWordAt(int position)
{
    if (!m_checker->isAvailable())
        return {};
    const QTextBlock b = m_view->document()->findBlock(position);
    const QString text = b.text();
    const int column = position - b.position();
    for (const Word& w : words(text)) {
        // A column equal to the word's end still counts, so a position just after the word finds
        // it.
        if (column < w.start || column > w.start + w.length)
            continue;
        // A word that is skipped or spelt correctly gives a null cursor, the same as no word at
        // all.
        if (skipped(scanOf(b), w.start, w.start + w.length) || m_checker->isCorrect(text.mid(w.start, w.length)))
            return {};
        QTextCursor c(m_view->document());
        c.setPosition(b.position() + w.start);
        c.setPosition(b.position() + w.start + w.length, QTextCursor::KeepAnchor);
        return c;
    }
    return {};
}

} // namespace penlet::ui::editor
