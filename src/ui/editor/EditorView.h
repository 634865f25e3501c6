#pragma once

#include "ui/editor/BlockData.h"
#include "ui/editor/EditorSettings.h"
#include "ui/editor/ExtraSelectionOwner.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QUrl>

#include <functional>

namespace penlet::ui::editor {

class MarkdownHighlighter;

// The text surface: a QPlainTextEdit with line boxes, the live-preview painting, checkbox and
// link presses, typing aids and several selections. Find/replace, the slash menu, the gutter,
// spelling and the context menu are separate objects around it (see ReactiveEditor).
class EditorView : public QPlainTextEdit
{
    Q_OBJECT

public:
    EditorView(const EditorTheme& theme, EditorMode mode, QWidget* parent = nullptr);

    EditorMode mode() const { return m_mode; }
    const EditorTheme& theme() const { return m_theme; }
    MarkdownHighlighter* highlighter() const { return m_highlighter; }
    ExtraSelectionOwner& selections() { return m_selections; }

    // Keys seen before anything else (the find panel's bindings take precedence).
    void setKeyInterceptor(std::function<bool(QKeyEvent*)> interceptor) { m_interceptor = std::move(interceptor); }
    void setLinkOpener(std::function<void(const QUrl&)> opener) { m_openLink = std::move(opener); }

    // Several selections: the main one is textCursor(); these are the others.
    const QList<QTextCursor>& extraCursors() const { return m_extraCursors; }
    void setExtraCursors(QList<QTextCursor> cursors);
    void addNextOccurrence();   // Ctrl+D
    void clearExtraCursors();

    void indentSelection(bool outdent); // Tab / Shift+Tab

    // Rect of the drawn checkbox of a task line, in viewport coordinates (empty when none).
    QRectF checkboxRect(const QTextBlock& block) const;
    // The link target under a viewport point, or empty.
    QString linkAt(const QPoint& viewportPos) const;

    // Keep the caret's line 96 units inside the viewport, scrolling only as much as needed.
    void keepCaretInView();

    // The selection is drawn like the current find match (white on the accent) while it is one.
    void syncSelectionColours();

    static constexpr int kCaretMargin = 96;

    // The blocks shown between viewport heights top and bottom, with their geometry, from one walk
    // down the view (blockBoundingGeometry walks from the top block on every call, so calling it
    // per block makes a paint quadratic in the number of lines shown).
    struct ShownBlock
    {
        QTextBlock block;
        QRectF geometry; // viewport coordinates
    };
    QList<ShownBlock> shownBlocks(qreal top, qreal bottom) const;

    // For the gutter and other painters outside the view.
    QTextBlock firstVisible() const { return firstVisibleBlock(); }
    QRectF blockGeometry(const QTextBlock& block) const { return blockBoundingGeometry(block).translated(contentOffset()); }
    void setLeftMargin(int width) { setViewportMargins(width, 0, 0, 0); }

Q_SIGNALS:
    void contextMenuWanted(const QPoint& globalPos, const QPoint& viewportPos);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    bool handleKeyPress(QKeyEvent* e); // true when the interceptor took the key
    bool handleMultiCursorKey(QKeyEvent* e);
    bool handleTypingAid(QKeyEvent* e);
    void enter(QTextCursor& cursor) const; // Enter at one cursor: markup continued, indentation kept
    void updateReveal();
    void updateHighlightRange();
    void realignCaretAfterReveal(int lineInBlock);
    void refreshSelectionLayer();
    void paintDecorationsBelow(QPainter& p, const QList<ShownBlock>& shown);
    void paintDecorationsAbove(QPainter& p, const QList<ShownBlock>& shown);
    QRectF spanRect(const QTextBlock& block, const QRectF& geometry, int start, int end) const;
    const BlockData::Decorations* decorationsOf(const QTextBlock& block) const;

    EditorTheme m_theme;
    EditorMode m_mode;
    MarkdownHighlighter* m_highlighter = nullptr;
    ExtraSelectionOwner m_selections;
    std::function<bool(QKeyEvent*)> m_interceptor;
    std::function<void(const QUrl&)> m_openLink;
    QList<QTextCursor> m_extraCursors;
    QList<QTextCursor> m_partners;
    QRect m_paintRect;
    bool m_verticalMove = false;   // inside the base class's Up/Down/PageUp/PageDown handling
    bool m_adjustingCaret = false; // re-placing the caret after a reveal
    bool m_inKeyPress = false;     // the caret is kept in view once, when the key is done
    bool m_caretMoved = false;
};

} // namespace penlet::ui::editor
