#pragma once

#include <QObject>
#include <QString>

class QTextDocument;

namespace penlet::ui::editor {

// The document's text as one string, kept up to date change by change. Rebuilding it with
// toPlainText() costs a pass over the whole document per keystroke (milliseconds at 1 MB), and
// toPlainText() also turns non-breaking spaces into spaces and line separators into line breaks,
// which would rewrite the user's characters on the next save. Here only block breaks become "\n".
class DocumentMirror : public QObject
{
    Q_OBJECT

public:
    explicit DocumentMirror(QTextDocument* document);

    const QString& text() const { return m_text; }

    // The whole text read from the document again (also the fallback when a change report does
    // not add up).
    void resync();

    // The document's characters [position, position + length) with block breaks as "\n".
    static QString textOf(const QTextDocument* document, int position, int length);

private:
    void onContentsChange(int position, int removed, int added);

    QTextDocument* m_document;
    QString m_text;
};

} // namespace penlet::ui::editor
