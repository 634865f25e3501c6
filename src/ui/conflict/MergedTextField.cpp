/*
 * Holds the merged text in an editable plain-text widget and tells the screen's own updates apart
 * from typing. showText records what it set in m_shown and marks the field in sync. Any document
 * change made while m_settingText is clear drops that mark and emits editedByHand with the raw
 * text. While the field is in sync, a new text replaces only the span between the common prefix
 * and suffix, and the vertical scroll position is kept.
 */
#include "ui/conflict/MergedTextField.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace penlet::ui {

MergedTextField::MergedTextField(QWidget* parent) : QPlainTextEdit(parent)
{
    setAccessibleName(QStringLiteral("Merged (editable)"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_settingText)
            return;
        m_inSync = false;
        Q_EMIT editedByHand(text());
    });
}

QString MergedTextField::text() const
{
    // toPlainText would turn no-break spaces into spaces and U+2028 into line breaks.
    return document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

void MergedTextField::showText(const QString& text)
{
    if (m_inSync && text == m_shown)
        return;
    m_settingText = true;
    // Positions in the document match positions in the text unless carriage returns are involved.
    const bool partial = m_inSync && !text.contains(u'\r') && !m_shown.contains(u'\r');
    if (!partial) {
        // After hand edits the document no longer matches m_shown, so the whole text is replaced.
        setPlainText(text);
    } else {
        // For example, old "abcXdef" and new "abcYYdef" give prefix 3 and suffix 3; only "X" at
        // 3..4 is replaced, by "YY". The suffix is bounded by shortest minus prefix, so the two
        // spans never overlap.
        const qsizetype shortest = std::min(text.size(), m_shown.size());
        qsizetype prefix = 0;
        while (prefix < shortest && text.at(prefix) == m_shown.at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shortest - prefix &&
               text.at(text.size() - 1 - suffix) == m_shown.at(m_shown.size() - 1 - suffix))
            ++suffix;
        const int vertical = verticalScrollBar()->value();
        QTextCursor cursor(document());
        cursor.setPosition(int(prefix));
        cursor.setPosition(int(m_shown.size() - suffix), QTextCursor::KeepAnchor);
        cursor.insertText(text.mid(prefix, text.size() - suffix - prefix));
        verticalScrollBar()->setValue(vertical);
    }
    m_shown = text;
    m_inSync = true;
    m_settingText = false;
}

} // namespace penlet::ui
