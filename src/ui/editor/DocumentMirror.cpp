/*
 * Keeps a string copy of a QTextDocument's text without rereading it on each edit: every
 * contentsChange report is queued as a position, a removed count and the inserted characters, and
 * text() replays the queue onto the string. A report whose numbers do not match the document's new
 * length, or one arriving when kMaxRecorded records are queued, marks the mirror stale, and the
 * next text() rereads the whole document instead.
 */
#include "ui/editor/DocumentMirror.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace penlet::ui::editor {

namespace {

void toLineBreaks(QString& text)
{
    text.replace(QChar::ParagraphSeparator, u'\n');
}

} // namespace

DocumentMirror::DocumentMirror(QTextDocument* document) : QObject(document), m_document(document)
{
    resync();
    connect(document, &QTextDocument::contentsChange, this, &DocumentMirror::onContentsChange);
}

void DocumentMirror::resync()
{
    m_text = m_document->toRawText();
    toLineBreaks(m_text);
    m_length = int(m_text.size());
    m_recorded.clear();
    m_stale = false;
}

const QString& DocumentMirror::text()
{
    if (m_stale) {
        resync();
    } else if (!m_recorded.isEmpty()) {
        // Records are replayed in the order reported, because each position refers to the text as
        // the earlier records left it.
        for (const Change& c : std::as_const(m_recorded))
            m_text.replace(c.position, c.removed, c.inserted);
        m_recorded.clear();
    }
    return m_text;
}

QString DocumentMirror::textOf(const QTextDocument* document, int position, int length)
{
    if (length <= 0)
        return {};
    // QTextCursor takes a non-const document; this cursor only reads from it.
    QTextCursor c(const_cast<QTextDocument*>(document));
    c.setPosition(position);
    c.setPosition(position + length, QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    toLineBreaks(text);
    return text;
}

void DocumentMirror::onContentsChange(int position, int removed, int added)
{
    if ((removed == 0 && added == 0) || m_stale)
        return;
    // A change report may reach past the end (it counts the document's closing block break);
    // anything that does not add up is read again in full rather than guessed.
    const int oldLength = m_length;
    // characterCount() includes the closing block break the text lacks, hence the -1.
    const int newLength = m_document->characterCount() - 1;
    m_length = newLength;
    if (position < 0 || position > oldLength || position > newLength || m_recorded.size() >= kMaxRecorded) {
        m_stale = true;
        m_recorded.clear();
        return;
    }
    // Example: old length 10, new length 12, report (8, 3, 5) clamps to removed 2 and added 4, and
    // 10 - 2 + 4 = 12, so the change is recorded.
    removed = std::min(removed, oldLength - position);
    added = std::min(added, newLength - position);
    if (oldLength - removed + added != newLength) {
        m_stale = true;
        m_recorded.clear();
        return;
    }
    // The inserted characters are read now, while the document still matches this report.
    m_recorded.append({position, removed, textOf(m_document, position, added)});
}

} // namespace penlet::ui::editor
