/*
 * Builds a shown, focused ReactiveEditor whose callbacks record into a Harness, and gives the
 * tests helpers that place the caret and find where a text position is drawn. makeEditor fills the
 * settings with lambdas that log each update, opened link and search-open request into the
 * Harness, then shows the editor and waits for its window to be exposed, so block layouts and
 * geometry exist before any helper reads them.
 */
#pragma once

#include "support/QtPrinters.h"

#include "ui/editor/BlockData.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/ReactiveEditor.h"

#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

namespace penlet::ui::editor::test {

struct Harness
{
    // declared before the editor, which may still hand out a last update while it is destroyed
    QStringList updates;
    QList<QUrl> opened;
    int searchOpened = 0;
    std::unique_ptr<ReactiveEditor> editor;

    EditorView* view() const { return editor->view(); }
    QWidget* viewport() const { return editor->view()->viewport(); }
    QString text() const { return editor->text(); }

    void setCaret(int position)
    {
        QTextCursor c = view()->textCursor();
        c.setPosition(position);
        view()->setTextCursor(c);
    }
    void caretToLine(int line, bool end = true)
    {
        // With end true the caret goes to the end of block line, with false it stays at the
        // block's start.
        QTextCursor c(view()->document()->findBlockByNumber(line));
        if (end)
            c.movePosition(QTextCursor::EndOfBlock);
        view()->setTextCursor(c);
    }
    // x of a position inside its block, as laid out
    qreal xOf(int line, int column) const
    {
        const QTextBlock b = view()->document()->findBlockByNumber(line);
        // lineForTextPosition picks the wrapped visual line holding column; the x it gives is
        // relative to the block's layout, not to the viewport.
        const QTextLine l = b.layout()->lineForTextPosition(column);
        return l.cursorToX(column);
    }
    QPoint pointOf(int line, int column) const
    {
        const QTextBlock b = view()->document()->findBlockByNumber(line);
        const QRectF g = view()->blockGeometry(b);
        const QTextLine l = b.layout()->lineForTextPosition(column);
        // One pixel past the caret boundary and halfway down the visual line that holds column,
        // offset by the block's geometry, so a wrapped block still gives a point on the right
        // line.
        return QPointF(g.left() + l.cursorToX(column) + 1, g.top() + l.y() + l.height() / 2).toPoint();
    }
};

inline std::unique_ptr<Harness> makeEditor(const QString& content, EditorMode mode = EditorMode::Simple,
                                           EditorSettings settings = {})
{
    auto h = std::make_unique<Harness>();
    settings.initialContent = content;
    settings.mode = mode;
    // The lambdas keep this raw pointer, which stays valid when h is returned, because moving the
    // unique_ptr does not move the Harness.
    Harness* raw = h.get();
    settings.onUpdate = [raw](const QString& t) { raw->updates.append(t); };
    settings.openLink = [raw](const QUrl& u) { raw->opened.append(u); };
    // Only requests to open are counted; a close request adds 0.
    settings.setSearchOpen = [raw](bool open) { raw->searchOpened += open ? 1 : 0; };
    h->editor = std::make_unique<ReactiveEditor>(std::move(settings));
    h->editor->resize(800, 600);
    h->editor->show();
    // The result is ignored; the processEvents below still lets pending layout and paint events
    // run.
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(h->editor.get());
    h->editor->view()->setFocus();
    QCoreApplication::processEvents();
    return h;
}

} // namespace penlet::ui::editor::test
