#pragma once

#include "ui/editor/SpellChecker.h"

#include <QObject>
#include <QTextCursor>
#include <QTimer>

namespace penlet::ui::editor {

class EditorView;

// Underlines misspelt words of the visible lines (prose only: code, URLs, link targets and
// tags are skipped) through the view's selection owner.
class SpellCheckDecorator : public QObject
{
    Q_OBJECT

public:
    SpellCheckDecorator(EditorView* view, const QString& dictionaryBasePath);

    bool isAvailable() const { return m_checker.isAvailable(); }
    // The misspelt word at a document position (a null cursor when the word is fine).
    QTextCursor misspeltWordAt(int position);
    QStringList suggestions(const QString& word) { return m_checker.suggestions(word); }
    void recheckNow();

private:
    EditorView* m_view;
    SpellChecker m_checker;
    QTimer m_timer;
};

} // namespace penlet::ui::editor
