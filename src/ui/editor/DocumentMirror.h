#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QTextDocument;

namespace penlet::ui::editor {

// The document's text as one string, kept change by change. Rebuilding it with toPlainText()
// costs a pass over the whole document per keystroke (milliseconds at 1 MB), and toPlainText()
// also turns non-breaking spaces into spaces and line separators into line breaks, which would
// rewrite the user's characters on the next save. Here only block breaks become "\n".
//
// A change only records the characters it inserted; text() applies what was recorded. Applying
// copies the string when its previous value is still shared (an owner keeping the text it was
// handed), so doing it once per batch, after the frame, keeps that copy out of the keystroke.
class DocumentMirror : public QObject
{
    Q_OBJECT

public:
    explicit DocumentMirror(QTextDocument* document);

    const QString& text();

    // The document's characters [position, position + length) with block breaks as "\n".
    static QString textOf(const QTextDocument* document, int position, int length);

    static constexpr int kMaxRecorded = 512; // beyond this the text is read again in full

private:
    struct Change
    {
        int position;
        int removed;
        QString inserted;
    };

    void onContentsChange(int position, int removed, int added);
    void resync();

    QTextDocument* m_document;
    QString m_text;
    QList<Change> m_recorded;
    int m_length = 0; // length of the text with the recorded changes applied
    bool m_stale = false;
};

} // namespace penlet::ui::editor
