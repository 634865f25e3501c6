/*
 * Helpers that each take the caret cursor and either make one edit and return true, or leave the
 * document unchanged and return false so the key or paste can go on as usual. They pair and step
 * over brackets, quotes and emphasis marks, delete an empty pair or a list or quote marker with
 * one backspace, open a code fence, continue list and quote lines on Enter, keep indentation, and
 * turn pasted text into a link target. Closing characters inserted automatically are remembered as
 * cursors in a list owned by the caller; stepOverPartner consults it so typing the closer moves
 * over it instead of doubling it.
 */
#include "ui/editor/TypingAids.h"

#include "ui/editor/MarkdownSyntax.h"

#include <QTextBlock>
#include <QTextDocument>

namespace penlet::ui::editor::aids {

namespace {

QChar charAt(const QTextCursor& c, int pos)
{
    const QTextDocument* doc = c.document();
    // characterCount() includes the final paragraph separator, so the last real character is at
    // count - 2; out of range yields a null QChar, which none of the callers' tests match.
    if (pos < 0 || pos >= doc->characterCount() - 1)
        return {};
    const QChar ch = doc->characterAt(pos);
    // The document stores line breaks as U+2029; callers compare against '\n'.
    return ch == QChar::ParagraphSeparator ? QChar(u'\n') : ch;
}

QChar closingPartner(QChar open)
{
    switch (open.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    // Quotes, and any other character, close with themselves.
    default: return open; // quotes
    }
}

bool isWordChar(QChar c) { return c.isLetterOrNumber(); }

void wrapSelection(QTextCursor& cursor, const QString& open, const QString& close)
{
    // The selection is moved on by the opening mark's length so the same text stays selected
    // inside the marks: wrapping 10-14 with "*" selects 11-15.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QString text = cursor.selectedText();
    cursor.beginEditBlock();
    cursor.insertText(open + text + close);
    cursor.endEditBlock();
    cursor.setPosition(start + int(open.size()));
    cursor.setPosition(end + int(open.size()), QTextCursor::KeepAnchor);
}

} // namespace

bool typeEmphasis(QTextCursor& cursor, QChar ch)
{
    if (cursor.hasSelection()) {
        // A selection that spans lines is left to the default behaviour.
        if (cursor.selectedText().contains(QChar::ParagraphSeparator))
            return false;
        wrapSelection(cursor, QString(ch), QString(ch));
        return true;
    }
    const int pos = cursor.position();
    // Typing a mark right before the same mark steps over it instead of inserting.
    if (charAt(cursor, pos) == ch) {
        cursor.movePosition(QTextCursor::NextCharacter);
        return true;
    }
    if (charAt(cursor, pos - 1) == ch) {
        // A second mark after a single one becomes an empty pair: with "a*" and the caret at 2,
        // three marks are inserted to give "a****" and the caret goes to 3, between "**" and "**".
        cursor.insertText(QString(3, ch));
        cursor.setPosition(pos + 1);
        return true;
    }
    return false;
}

bool stepOverPartner(QTextCursor& cursor, QChar ch, QList<QTextCursor>& partners)
{
    if (cursor.hasSelection())
        return false;
    const int pos = cursor.position();
    for (qsizetype i = 0; i < partners.size(); ++i) {
        // Both the remembered position and the character there must match; the partner cursor
        // moves with edits, so a closer shifted by later typing still matches.
        if (partners[i].position() == pos && charAt(cursor, pos) == ch) {
            partners.removeAt(i);
            cursor.movePosition(QTextCursor::NextCharacter);
            return true;
        }
    }
    return false;
}

bool typeBracketOrQuote(QTextCursor& cursor, QChar ch, QList<QTextCursor>& partners)
{
    const QChar close = closingPartner(ch);
    if (cursor.hasSelection()) {
        if (cursor.selectedText().contains(QChar::ParagraphSeparator))
            return false;
        wrapSelection(cursor, QString(ch), QString(close));
        return true;
    }
    const int pos = cursor.position();
    const QChar next = charAt(cursor, pos);
    if (ch == u'"' || ch == u'\'') {
        // Quotes are not paired next to a letter or digit, so the apostrophe in "don't" and a
        // quote typed after a word come out single.
        if (isWordChar(charAt(cursor, pos - 1)) || isWordChar(next))
            return false;
    } else {
        const bool atLineEnd = cursor.atBlockEnd();
        // Brackets are paired only at the end of the line or before white space or one of these
        // closing characters.
        const bool beforeAllowed = next.isSpace() || QStringView(u")]}:;>").contains(next);
        if (!atLineEnd && !beforeAllowed)
            return false;
    }
    cursor.insertText(QString(ch) + close);
    // The caret goes between the pair, and the partner cursor at the same spot sits just before
    // the closer.
    cursor.setPosition(pos + 1);
    QTextCursor partner(cursor.document());
    partner.setPosition(pos + 1);
    partners.append(partner);
    // At most 32 closers are remembered; the oldest is forgotten first.
    if (partners.size() > 32)
        partners.removeFirst();
    return true;
}

bool backspacePair(QTextCursor& cursor)
{
    if (cursor.hasSelection())
        return false;
    const int pos = cursor.position();
    const QChar before = charAt(cursor, pos - 1);
    // Only an empty pair such as "(|)" is deleted whole; selecting pos - 1 to pos + 1 removes both
    // characters.
    if (!QStringView(u"([{'\"").contains(before) || before.isNull())
        return false;
    if (charAt(cursor, pos) != closingPartner(before))
        return false;
    cursor.setPosition(pos - 1);
    cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return true;
}

bool backspaceMarker(QTextCursor& cursor)
{
    if (cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    const int column = cursor.positionInBlock();
    const QString text = block.text();
    const ListItemMatch item = matchListItem(text);
    int markerStart = -1;
    // A list item whose caret sits right after marker and spacing, as in "  - |", loses the marker
    // and spacing but keeps its indentation; a quote whose text up to the caret is ">" plus spaces
    // loses everything from the '>' on.
    if (item.matched && column == item.contentStart && item.contentStart > item.markerStart)
        markerStart = item.markerStart;
    else if (column > 0 && (text.left(column) == u">" || text.left(column).trimmed() == u">")
             && text.left(column).endsWith(u' '))
        markerStart = int(text.indexOf(u'>'));
    if (markerStart < 0)
        return false;
    cursor.setPosition(block.position() + markerStart);
    cursor.setPosition(block.position() + column, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return true;
}

bool typeBacktickFence(QTextCursor& cursor)
{
    if (cursor.hasSelection())
        return false;
    const QString text = cursor.block().text();
    // Only a line that reads exactly "``" with the caret at its end; the third backtick then opens
    // a fence, adds an empty line and the closing fence, and the caret moves to the start of the
    // empty line.
    if (text != u"``" || cursor.positionInBlock() != 2)
        return false;
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("`\n\n```"));
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::PreviousBlock);
    return true;
}

bool enterListOrQuote(QTextCursor& cursor)
{
    if (cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const int column = cursor.positionInBlock();
    // Past the markup the line is split: the text after the caret becomes the next item, and
    // white space left at the end of the first part goes.
    auto split = [&](int markupEnd, const QString& continuation) {
        // At the very end of the line nothing is trimmed; mid-line, spaces before the caret down
        // to the markup end are dropped, so "- a  |b" becomes "- a" and "- b".
        int cut = column;
        if (column < text.size())
            while (cut > markupEnd && text[cut - 1].isSpace())
                --cut;
        cursor.setPosition(block.position() + cut);
        cursor.setPosition(block.position() + column, QTextCursor::KeepAnchor);
        cursor.insertText(u'\n' + continuation);
    };
    auto clearLine = [&] {
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + int(text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    };
    const ListItemMatch item = matchListItem(text);
    if (item.matched && item.spacingLength > 0) {
        // Enter on the marker or its spacing is left to the default line break.
        if (column < item.contentStart)
            return false; // on the marker: an ordinary line break
        // An item with no content is cleared whole, indentation included, ending the list.
        if (text.mid(item.contentStart).trimmed().isEmpty()) {
            clearLine();
            return true;
        }
        QString marker = item.marker;
        if (marker.front().isDigit()) {
            const QChar suffix = marker.back();
            // Ordered markers count up and keep their suffix: "9." becomes "10.", "3)" becomes
            // "4)".
            marker = QString::number(marker.chopped(1).toLongLong() + 1) + suffix;
        }
        const int markerEnd = item.markerStart + int(item.marker.size());
        // The next item copies indentation and spacing: "  - [x] done" continues as "  - [ ] ".
        QString next = text.left(item.indent) + marker + text.mid(markerEnd, item.spacingLength);
        if (item.taskBoxStart >= 0)
            next += QStringLiteral("[ ] "); // a new task is never done
        split(item.contentStart, next);
        return true;
    }
    // quote continuation
    int i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i < text.size() && text[i] == u'>') {
        int end = i;
        // Nested markers and their spaces are one prefix, so "> > text" continues with "> > ".
        while (end < text.size() && (text[end] == u'>' || text[end] == u' '))
            ++end;
        if (column < end)
            return false;
        const QString prefix = text.left(end);
        if (text.mid(end).trimmed().isEmpty()) {
            clearLine();
            return true;
        }
        // The continuation always ends with a space, even when the quote had none after '>'.
        split(end, prefix.endsWith(u' ') ? prefix : prefix + u' ');
        return true;
    }
    return false;
}

void enterKeepingIndent(QTextCursor& cursor)
{
    const QString text = cursor.block().text();
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    // With a selection, its start is the column and insertText replaces the selected text; only
    // the indentation left of the column is copied, so Enter inside the indent copies part of it.
    const int column = cursor.hasSelection() ? cursor.selectionStart() - cursor.block().position() : cursor.positionInBlock();
    cursor.insertText(u'\n' + text.left(std::min(i, std::max(column, 0))));
}

QString linkTarget(const QString& pasted)
{
    const QString t = pasted.trimmed();
    // Text with a space or line break is never taken as a single link.
    if (t.isEmpty() || t.contains(u' ') || t.contains(u'\n'))
        return {};
    static const QLatin1String schemes[] = {QLatin1String("http://"), QLatin1String("https://"),
                                            QLatin1String("mailto:"), QLatin1String("xmpp:")};
    for (const auto& s : schemes)
        if (t.startsWith(s, Qt::CaseInsensitive) && t.size() > s.size())
            return t;
    if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive) && t.size() > 4)
        return QStringLiteral("https://") + t;
    return {};
}

} // namespace penlet::ui::editor::aids
