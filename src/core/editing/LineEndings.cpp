/*
 * Converts a body between its stored line breaks and the editor's "\n", with a flag saying whether
 * "\r\n" was used.
 */
#include "core/editing/LineEndings.h"

using namespace Qt::StringLiterals;

namespace penlet::editing {

EditorText toEditorText(const QString& stored)
{
    if (!stored.contains(u"\r\n"_s))
        return {stored, false};
    QString text = stored;
    text.replace(u"\r\n"_s, u"\n"_s);
    return {text, true};
}

QString toStoredText(const QString& editorText, bool crlf)
{
    if (!crlf)
        return editorText;
    QString stored = editorText;
    // Every "\n" becomes "\r\n", so a body that mixed both kinds comes back all "\r\n".
    stored.replace(u"\n"_s, u"\r\n"_s);
    return stored;
}

} // namespace penlet::editing
