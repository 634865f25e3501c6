/*
 * Drives a read-only editor down eleven edit paths: typing, Enter, deleting and indenting keys,
 * extra cursors, the slash menu, the context menu, a checkbox click, paste, drop, undo and redo
 * after an outside replacement, and find and replace. Each path gets a fresh editor, built with
 * editable false over the same document. Afterwards the test checks the editor's text, the
 * document's raw text and the update log, and all three must be untouched.
 */
#include "EditorTestSupport.h"

#include "ui/editor/FindPanel.h"
#include "ui/editor/SlashMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <functional>

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

using test::Harness;
using test::makeEditor;

void select(Harness& h, int from, int to)
{
    QTextCursor c(h.view()->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    h.view()->setTextCursor(c);
}

// Sends the enter, move and drop events, in the order a real drag delivers them, to the viewport
// rather than to the view.
void drop(Harness& h, const QString& text, const QPoint& at)
{
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.viewport(), &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.viewport(), &dropped);
}

// A read-only editor (the trash) takes no edit from any path and hands nothing out.
TEST(EditorReadOnly, NoPathChangesTheTextOrHandsItOut)
{
    const QString doc = QStringLiteral("/h\n- [ ] task\n- item\nsee docs here\n**x** (a)");
    const struct
    {
        const char* path;
        std::function<void(Harness&)> act;
    } paths[] = {
        {"typing and its aids", [](Harness& h) {
             // characterCount includes the final paragraph separator, so subtracting 1 gives the
             // end of the text.
             h.setCaret(h.view()->document()->characterCount() - 1);
             QTest::keyClicks(h.view(), QStringLiteral("a*_~=([{\"'`` `"));
         }},
        {"enter keys", [](Harness& h) {
             h.caretToLine(2);
             QTest::keyClick(h.view(), Qt::Key_Return);
             QTest::keyClick(h.view(), Qt::Key_Return, Qt::ShiftModifier);
             QTest::keyClick(h.view(), Qt::Key_Enter, Qt::KeypadModifier);
         }},
        {"deleting and indenting keys", [](Harness& h) {
             h.caretToLine(2);
             QTest::keyClick(h.view(), Qt::Key_Backspace);
             QTest::keyClick(h.view(), Qt::Key_Delete);
             QTest::keyClick(h.view(), Qt::Key_Tab);
             QTest::keyClick(h.view(), Qt::Key_Backtab, Qt::ShiftModifier);
             h.caretToLine(1, false);
             QTest::keyClick(h.view(), Qt::Key_Backspace);
         }},
        {"several cursors", [](Harness& h) {
             h.setCaret(1);
             QTextCursor other(h.view()->document());
             other.setPosition(5);
             h.view()->setExtraCursors({other});
             QTest::keyClicks(h.view(), QStringLiteral("xy"));
             QTest::keyClick(h.view(), Qt::Key_Return);
             QTest::keyClick(h.view(), Qt::Key_Backspace);
         }},
        {"slash menu", [](Harness& h) {
             h.setCaret(2); // after "/h" at the start of the line
             // Checks that the menu did not open, then calls choose directly anyway.
             EXPECT_TRUE(h.editor->slashMenu()->visibleLabels().isEmpty());
             h.editor->slashMenu()->choose(QStringLiteral("Heading 2"));
         }},
        {"context menu", [](Harness& h) {
             QApplication::clipboard()->setText(QStringLiteral("clip"));
             h.setCaret(1);
             for (const MenuItem& item : h.editor->contextMenuItems(QPoint(1, 1))) {
                 // Reselects before every item, so each action sees the same selection even if an
                 // earlier one moved the caret.
                 select(h, 3, 8);
                 // Disabled items are skipped; enabled ones, such as paste or cut, must still
                 // leave the text alone.
                 if (item.onPress && !item.disabled)
                     item.onPress();
             }
         }},
        {"checkbox press", [](Harness& h) {
             h.caretToLine(0);
             // Block 1 is the task line. A failed ASSERT returns only from this lambda, so the
             // text checks after it still run.
             const QRectF box = h.view()->checkboxRect(h.view()->document()->findBlockByNumber(1));
             ASSERT_FALSE(box.isEmpty());
             QTest::mouseClick(h.viewport(), Qt::LeftButton, {}, box.center().toPoint());
         }},
        {"paste", [](Harness& h) {
             QApplication::clipboard()->setText(QStringLiteral("pasted\ntext"));
             h.setCaret(4);
             QTest::keyClick(h.view(), Qt::Key_V, Qt::ControlModifier);
             // Shift+Insert is the other standard paste shortcut, and paste() reaches the slot
             // without any key.
             QTest::keyClick(h.view(), Qt::Key_Insert, Qt::ShiftModifier);
             h.view()->paste();
             QApplication::clipboard()->setText(QStringLiteral("https://example.com/docs"));
             select(h, 25, 29); // "docs": a pasted address would make it a link
             QTest::keyClick(h.view(), Qt::Key_V, Qt::ControlModifier);
             h.view()->paste();
         }},
        {"drop", [](Harness& h) { drop(h, QStringLiteral("dropped"), h.pointOf(3, 4)); }},
        {"undo and redo of a body replaced from outside", [](Harness& h) {
             const QString shown = h.text();
             h.editor->replaceContent(shown + QStringLiteral(" more"));
             h.editor->replaceContent(shown); // the history now holds two steps
             QTest::keyClick(h.view(), Qt::Key_Z, Qt::ControlModifier);
             // Ctrl+Shift+Z and Ctrl+Y are both tried as redo.
             QTest::keyClick(h.view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
             QTest::keyClick(h.view(), Qt::Key_Y, Qt::ControlModifier);
         }},
        {"find and replace", [](Harness& h) {
             h.editor->openSearch();
             h.editor->findPanel()->setQuery(QStringLiteral("item"));
             h.editor->findPanel()->setReplacement(QStringLiteral("thing"));
             h.editor->findPanel()->findNext();
             h.editor->findPanel()->replaceCurrent();
             h.editor->findPanel()->replaceAll();
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        EditorSettings settings;
        settings.editable = false;
        auto h = makeEditor(doc, EditorMode::Simple, settings);
        p.act(*h);
        QCoreApplication::processEvents();
        EXPECT_EQ(h->text(), doc);
        // toRawText keeps U+2029 between blocks, so it is mapped to '\n'; this checks the document
        // itself and not only text().
        EXPECT_EQ(h->view()->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), doc);
        // Not even an unchanged copy of the text may be reported.
        EXPECT_TRUE(h->updates.isEmpty());
    }
}

} // namespace
} // namespace penlet::ui::editor
