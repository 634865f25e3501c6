#pragma once

#include <QString>
#include <QTextCursor>

namespace penlet::ui::editor {

// Markdown typing aids of the live preview. Each returns true when it handled the input; the
// cursor is the editor's main cursor and is updated in place (the caller applies it).
namespace aids {

bool typeEmphasis(QTextCursor& cursor, QChar ch);            // "*", "_", "~", "="
bool typeBracketOrQuote(QTextCursor& cursor, QChar ch, QList<QTextCursor>& partners);
bool stepOverPartner(QTextCursor& cursor, QChar ch, QList<QTextCursor>& partners);
bool backspacePair(QTextCursor& cursor);
bool backspaceMarker(QTextCursor& cursor);                   // right after a list/quote marker
bool typeBacktickFence(QTextCursor& cursor);                 // the third backtick of "```"
bool enterListOrQuote(QTextCursor& cursor);                 // continues, splits or ends the item
void enterKeepingIndent(QTextCursor& cursor);

// The pasted text as a link target when it is a web, mail or chat address ("www." gains https).
QString linkTarget(const QString& pasted);

} // namespace aids
} // namespace penlet::ui::editor
