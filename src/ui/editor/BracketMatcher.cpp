/*
 * Highlights the bracket next to the caret together with its matching partner. refresh runs on
 * caret moves, on selection changes and on edits that add or remove characters. partnerOf scans
 * block by block from the bracket, tracking how deep that one bracket kind is nested, and gives up
 * after kScanLimit characters. New marks replace the Brackets layer only when their start
 * positions differ from the current ones.
 */
#include "ui/editor/BracketMatcher.h"

#include "ui/editor/EditorView.h"

#include <QTextBlock>

#include <algorithm>
#include <QTextDocument>

namespace penlet::ui::editor {

namespace {

constexpr char16_t kOpens[] = u"([{";
constexpr char16_t kCloses[] = u")]}";

// Returns 0, 1 or 2 for round, square or curly brackets and sets `opening`. For any other
// character it returns -1 and leaves `opening` unchanged.
int bracketKind(QChar ch, bool& opening)
{
    for (int i = 0; i < 3; ++i) {
        if (ch == QChar(kOpens[i])) {
            opening = true;
            return i;
        }
        if (ch == QChar(kCloses[i])) {
            opening = false;
            return i;
        }
    }
    return -1;
}

} // namespace

BracketMatcher::BracketMatcher(EditorView* view) : QObject(view), m_view(view)
{
    connect(view, &QPlainTextEdit::cursorPositionChanged, this, &BracketMatcher::refresh);
    connect(view, &QPlainTextEdit::selectionChanged, this, &BracketMatcher::refresh);
    connect(view->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (removed || added)
            refresh();
    });
}

int BracketMatcher::partnerOf(const QTextDocument* document, int position)
{
    bool forward = true;
    const int kind = bracketKind(document->characterAt(position), forward);
    if (kind < 0)
        return -1;
    const QChar open(kOpens[kind]);
    const QChar close(kCloses[kind]);
    QTextBlock block = document->findBlock(position);
    int column = position - block.position();
    // The starting bracket counts too, so depth reaches zero exactly at its partner. In "(a(b)c)",
    // starting from 0, depth goes 1, 2, 1 and then 0 at index 6.
    int depth = 0;
    int scanned = 0;
    while (block.isValid() && scanned < kScanLimit) {
        const QString text = block.text();
        if (forward) {
            for (int i = column; i < text.size(); ++i) {
                if (text[i] == open)
                    ++depth;
                else if (text[i] == close && --depth == 0)
                    return block.position() + i;
            }
            // The +1 counts the block's line break toward the scan limit.
            scanned += int(text.size()) - column + 1;
            block = block.next();
            column = 0;
        } else {
            for (int i = column; i >= 0; --i) {
                if (text[i] == close)
                    ++depth;
                else if (text[i] == open && --depth == 0)
                    return block.position() + i;
            }
            scanned += column + 1;
            block = block.previous();
            // length() includes the block separator, so length()-2 is the last character. An empty
            // block gives -1, and its loop runs zero times.
            column = block.isValid() ? block.length() - 2 : 0;
        }
    }
    return -1;
}

void BracketMatcher::refresh()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QTextCursor caret = m_view->textCursor();
    if (!caret.hasSelection()) {
        const QTextDocument* doc = m_view->document();
        // The character before the caret is tried first. The break below means at most one pair is
        // marked.
        for (const int at : {caret.position() - 1, caret.position()}) {
            // The check excludes the document's final paragraph separator, which characterCount()
            // includes.
            if (at < 0 || at >= doc->characterCount() - 1)
                continue;
            const int partner = partnerOf(doc, at);
            if (partner < 0)
                continue;
            for (const int p : {at, partner}) {
                QTextEdit::ExtraSelection s;
                s.cursor = QTextCursor(m_view->document());
                s.cursor.setPosition(p);
                s.cursor.setPosition(p + 1, QTextCursor::KeepAnchor);
                s.format.setBackground(m_view->theme().accentLight);
                marks.append(s);
            }
            break;
        }
    }
    const auto& current = m_view->selections().get(ExtraSelectionOwner::Layer::Brackets);
    // Comparing start positions lets caret moves that keep the same pair skip resetting the layer.
    const bool same = current.size() == marks.size()
        && std::equal(current.begin(), current.end(), marks.begin(), [](const auto& a, const auto& b) {
               return a.cursor.selectionStart() == b.cursor.selectionStart();
           });
    if (!same)
        m_view->selections().set(ExtraSelectionOwner::Layer::Brackets, marks);
}

} // namespace penlet::ui::editor
