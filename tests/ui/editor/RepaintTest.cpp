/*
 * Checks that the editor's narrowed repaints leave nothing stale. After each step of two scripts,
 * it compares a grab of what the window system shows with a fresh full render of the widget, in
 * editors with and without line numbers. The steps cover Enter, Shift+Enter and paste over
 * selections that span two half lines, caret moves that reveal markup, typing, joining lines, a
 * checkbox click, undo and redo, opening and undoing a code fence, select-all and a large delete.
 * Differing pixels are counted, and when any differ the screen grab and a copy with those pixels
 * in red are saved to artifact files named after the step.
 */
#include "EditorTestSupport.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>

#include <functional>

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

using test::Harness;
using test::makeEditor;

// Each line gives a different kind of block: a heading, inline bold with a long link, two tasks,
// plain lines, a quote with marks, a fenced block whose '#' is code, a rule and a line with a tag.
const char16_t kDocument[] = u"# Weekly plan\n"
                             u"Some **bold** words and a [link](https://example.com/a/long/path/that/wraps/once/the/markers/show) here.\n"
                             u"- [ ] write the editor\n"
                             u"- [x] read the notes\n"
                             u"Plain line one with some text\n"
                             u"Plain line two with more text\n"
                             u"> a quote with ==marks==\n"
                             u"```python\n"
                             u"print('#not-a-tag')\n"
                             u"```\n"
                             u"---\n"
                             u"Last line with #tag.";

void select(Harness& h, int fromLine, int fromColumn, int toLine, int toColumn)
{
    QTextDocument* doc = h.view()->document();
    QTextCursor c(doc);
    c.setPosition(doc->findBlockByNumber(fromLine).position() + fromColumn);
    c.setPosition(doc->findBlockByNumber(toLine).position() + toColumn, QTextCursor::KeepAnchor);
    h.view()->setTextCursor(c);
}

void key(Harness& h, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(h.view(), k, m); }

// Pixels where what was put on screen (the window's backing store, painted by the narrowed
// repaints) differs from a complete fresh paint of the same state.
int stalePixels(QWidget* window, const QString& step)
{
    // Several rounds, because handling one event can post another, so the screen settles before it
    // is grabbed.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The screen grab reads the pixels the window system actually holds, while grab() renders the
    // whole widget tree again from its current state.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A size mismatch returns -1, which also fails the comparison with 0, without comparing any
    // pixels.
    if (shown.size() != fresh.size())
        return -1;
    int stale = 0;
    // The copy starts as the fresh picture, and each pixel that differs on screen is painted red.
    QImage marked = fresh;
    for (int y = 0; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y)) {
                ++stale;
                marked.setPixel(x, y, qRgb(255, 0, 0));
            }
    if (stale > 0) {
        shown.save(penlet::test::artifactPath(QStringLiteral("repaint-") + step + QStringLiteral("-screen.png")));
        marked.save(penlet::test::artifactPath(QStringLiteral("repaint-") + step + QStringLiteral("-stale-in-red.png")));
    }
    return stale;
}

using Step = std::pair<const char*, std::function<void(Harness&)>>;

// The repaints are narrowed to the changed line when its height stays; this checks after every
// step of scripts of edits and caret moves that nothing on screen was left out.
TEST(EditorRepaint, TheScreenMatchesAFreshPaintAfterEveryEditAndReveal)
{
    // Saved so it can be restored at the end, leaving the default caret blink to other tests.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // a steady caret: both pictures show it
    const struct
    {
        QString document;
        QSize size;
        QList<Step> steps;
    } scripts[] = {
        {QStringLiteral("alpha beta gamma\n") + QStringLiteral("delta epsilon zeta eta theta iota kappa lambda mu ").repeated(4)
             + QStringLiteral("\neta theta iota\nkappa lambda mu\nnu xi omicron"),
         QSize(560, 300),
         {
            {"plain-enter-over-two-half-lines", [](Harness& h) {
                 select(h, 0, 6, 1, 6);
                 key(h, Qt::Key_Return);
             }},
            {"plain-shift-enter-over-two-half-lines", [](Harness& h) {
                 select(h, 2, 4, 3, 4);
                 key(h, Qt::Key_Return, Qt::ShiftModifier);
             }},
            {"plain-paste-two-lines-over-two-half-lines", [](Harness& h) {
                 QApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
                 select(h, 0, 2, 1, 2);
                 key(h, Qt::Key_V, Qt::ControlModifier);
             }},
         }},
        {QString::fromUtf16(kDocument),
         QSize(560, 560),
         {
            {"reveal-bold-line", [](Harness& h) { h.caretToLine(1, false); }},
            {"down", [](Harness& h) { key(h, Qt::Key_Down); }},
            {"type", [](Harness& h) { QTest::keyClicks(h.view(), QStringLiteral("abc")); }},
            {"enter-over-two-half-lines", [](Harness& h) {
                 select(h, 4, 10, 5, 10);
                 key(h, Qt::Key_Return);
             }},
            {"enter-over-half-lines-with-markers", [](Harness& h) {
                 select(h, 1, 8, 2, 8);
                 key(h, Qt::Key_Return);
             }},
            {"type-over-three-lines", [](Harness& h) {
                 select(h, 2, 3, 4, 3);
                 QTest::keyClicks(h.view(), QStringLiteral("x"));
             }},
            {"backspace-joins-lines", [](Harness& h) {
                 h.caretToLine(3, false);
                 key(h, Qt::Key_Backspace);
             }},
            {"heading-marker", [](Harness& h) {
                 h.caretToLine(3, false);
                 QTest::keyClicks(h.view(), QStringLiteral("# "));
             }},
            {"caret-to-top", [](Harness& h) { h.caretToLine(0); }},
            {"checkbox", [](Harness& h) {
                 const QTextBlock task = h.view()->document()->findBlockByNumber(2);
                 const QRectF box = h.view()->checkboxRect(task);
                 if (!box.isEmpty())
                     QTest::mouseClick(h.viewport(), Qt::LeftButton, {}, box.center().toPoint());
             }},
            {"paste-lines", [](Harness& h) {
                 QApplication::clipboard()->setText(QStringLiteral("pasted one\n- [ ] pasted two\npasted three"));
                 select(h, 1, 5, 2, 4);
                 key(h, Qt::Key_V, Qt::ControlModifier);
             }},
            {"undo", [](Harness& h) { key(h, Qt::Key_Z, Qt::ControlModifier); }},
            {"undo-again", [](Harness& h) { key(h, Qt::Key_Z, Qt::ControlModifier); }},
            {"redo", [](Harness& h) { key(h, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
            {"fence-opens", [](Harness& h) {
                 h.caretToLine(1);
                 key(h, Qt::Key_Return);
                 QTest::keyClicks(h.view(), QStringLiteral("```"));
             }},
            {"fence-closes", [](Harness& h) { key(h, Qt::Key_Z, Qt::ControlModifier); }},
            {"select-all", [](Harness& h) { key(h, Qt::Key_A, Qt::ControlModifier); }},
            {"collapse", [](Harness& h) { key(h, Qt::Key_Right); }},
            {"delete-everything-but-a-line", [](Harness& h) {
                 select(h, 0, 3, 4, 2);
                 key(h, Qt::Key_Delete);
             }},
         }},
    };
    // Every script runs twice, once without and once with the line-number setting.
    for (const bool lineNumbers : {false, true}) {
        SCOPED_TRACE(lineNumbers ? "with line numbers" : "without line numbers");
        EditorSettings settings;
        settings.showLineNumbers = lineNumbers;
        for (const auto& script : scripts) {
            auto h = makeEditor(script.document, EditorMode::Simple, settings);
            // Replaces the 800 by 600 size set in makeEditor.
            h->editor->resize(script.size);
            // A stale picture before any step would spoil every later count, and the ASSERT ends
            // the whole test.
            ASSERT_EQ(stalePixels(h->editor.get(), QStringLiteral("start")), 0);
            for (const auto& [name, act] : script.steps) {
                SCOPED_TRACE(name);
                act(*h);
                // The "-numbered" suffix keeps the two runs from overwriting each other's artifact
                // files.
                const QString shot = QString::fromLatin1(name) + (lineNumbers ? QStringLiteral("-numbered") : QString());
                EXPECT_EQ(stalePixels(h->editor.get(), shot), 0);
            }
        }
    }
    QApplication::setCursorFlashTime(flashTime);
}

} // namespace
} // namespace penlet::ui::editor
