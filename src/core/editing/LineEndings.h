#pragma once

#include <QString>

namespace penlet::editing {

// The editor works in "\n" alone; a body stored with "\r\n" keeps them when it is saved again.
struct EditorText
{
    QString text; // with "\n" line breaks
    bool crlf = false;
};

EditorText toEditorText(const QString& stored);
QString toStoredText(const QString& editorText, bool crlf);

} // namespace penlet::editing
