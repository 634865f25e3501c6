#pragma once

#include "ui/editor/EditorSettings.h"

#include <QWidget>

namespace penlet::ui {
class ContextMenu;
}

namespace penlet::ui::editor {

class DocumentMirror;
class EditorView;
class FindPanel;
class LineNumberGutter;
class SlashMenu;
class SpellCheckDecorator;

// The Markdown editor: live preview ("simple") or raw mode over the same text. Settings are
// fixed at creation; the owner creates a new editor when one changes.
class ReactiveEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ReactiveEditor(EditorSettings settings, QWidget* parent = nullptr);
    ~ReactiveEditor() override;

    void focus();      // focus the text
    void openSearch(); // focus the text and open the find panel

    // The document as it is now (also while its onUpdate is still to come).
    QString text() const;
    // A body replaced from outside: shown without calling onUpdate, history kept.
    void replaceContent(const QString& text);
    // Calls onUpdate now when a change has not been handed out yet.
    void flushUpdate();

    const EditorSettings& settings() const { return m_settings; }
    EditorView* view() const { return m_view; }
    FindPanel* findPanel() const { return m_find; }
    SlashMenu* slashMenu() const { return m_slash; }
    LineNumberGutter* gutter() const { return m_gutter; }
    SpellCheckDecorator* spelling() const { return m_spelling; }

    // The right-click menu's items for a viewport position (also used by tests).
    MenuItems contextMenuItems(const QPoint& viewportPos);
    void showContextMenu(const QPoint& globalPos, const QPoint& viewportPos);

    // Editor actions behind the menus.
    void editTitle();
    void replaceLineStartWith(const QString& prefix);
    void goToLine(int line);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* e);
    void onContentsChange(int position, int removed, int added);

    EditorSettings m_settings;
    EditorView* m_view = nullptr;
    DocumentMirror* m_mirror = nullptr;
    FindPanel* m_find = nullptr;
    SlashMenu* m_slash = nullptr;
    LineNumberGutter* m_gutter = nullptr;
    SpellCheckDecorator* m_spelling = nullptr;
    bool m_textChanged = false;
    bool m_silent = false;
    bool m_updatePending = false; // a change onUpdate has not seen yet
    bool m_updatePosted = false;
};

} // namespace penlet::ui::editor
