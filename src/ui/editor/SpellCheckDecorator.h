#pragma once

#include "ui/editor/SpellChecker.h"

#include <memory>
#include "ui/editor/MarkdownSyntax.h"

#include <QObject>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace penlet::ui::editor {

class EditorView;

// Underlines misspelt words of the visible lines (prose only: code, links, URLs, link titles
// and tags are skipped, in both modes) through the view's selection owner.
class SpellCheckDecorator : public QObject
{
    Q_OBJECT

public:
    SpellCheckDecorator(EditorView* view, const QString& dictionaryBasePath);

    bool isAvailable() const { return m_checker->isAvailable(); }
    // The misspelt word at a document position (a null cursor when the word is fine).
    QTextCursor misspeltWordAt(int position);
    QStringList suggestions(const QString& word) { return m_checker->suggestions(word); }
    void recheckNow();

    static constexpr int kTypingPauseMs = 150;

private:
    // The scan of a line: from the highlighter in live preview, scanned here in raw mode (which
    // keeps no Markdown on its blocks) so links and code are skipped in both modes.
    ScannedLine scanOf(const QTextBlock& block);

    EditorView* m_view;
    QList<int> m_rawStates; // raw mode: packed line state after each block, valid below m_rawValid
    int m_rawValid = 0;
    std::shared_ptr<SpellChecker> m_checker;
    QTimer m_timer;
};

} // namespace penlet::ui::editor
