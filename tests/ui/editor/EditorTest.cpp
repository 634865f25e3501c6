/*
 * Drives the Markdown editor through simulated keys, clicks and direct calls, and checks its text,
 * caret and callbacks. Each test builds a fresh editor with makeEditor, optionally in raw mode or
 * with custom settings. It then reads back what the harness records: the text, the caret, the
 * links opened and the update texts handed out. Together the tests pin down the editing aids of
 * the live preview, the absence of those aids in raw mode, and the rule that only real changes
 * produce updates.
 */
#include "EditorTestSupport.h"

#include "ui/editor/FindPanel.h"
#include "ui/editor/LineNumberGutter.h"
#include "ui/editor/MarkdownHighlighter.h"
#include "ui/editor/SlashMenu.h"
#include "ui/editor/SpellCheckDecorator.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <functional>

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

using test::makeEditor;

// Finds a slash-menu button by its accessible name among all of the menu's push buttons. Returns
// null when no button carries that label, which callers assert against.
QPushButton* slashButton(ReactiveEditor* e, const QString& label)
{
    for (auto* b : e->slashMenu()->findChildren<QPushButton*>())
        if (b->accessibleName() == label)
            return b;
    return nullptr;
}

TEST(Editor, SlashMenuFiltersAndInserts)
{
    auto h = makeEditor(QString());
    QTest::keyClicks(h->view(), QStringLiteral("/h"));
    // "horizontal rule" contains an "h" as well: the filter is a plain substring test
    EXPECT_EQ(h->editor->slashMenu()->visibleLabels(),
              QStringList({QStringLiteral("Heading 1"), QStringLiteral("Heading 2"), QStringLiteral("Heading 3"),
                           QStringLiteral("Horizontal Rule")}));
    // 4 units below the caret's line, at its left edge
    const QRect caret = h->view()->cursorRect();
    const QPoint menuInViewport = h->viewport()->mapFrom(h->editor.get(), h->editor->slashMenu()->pos());
    // The menu's top is expected 4 units under the caret rectangle, with up to 8 units of slack
    // either way.
    EXPECT_NEAR(menuInViewport.y(), caret.bottom() + 4, 8);
    EXPECT_GE(h->editor->slashMenu()->width(), 220);

    QPushButton* h2 = slashButton(h->editor.get(), QStringLiteral("Heading 2"));
    ASSERT_NE(h2, nullptr);
    QTest::mouseClick(h2, Qt::LeftButton);
    // Choosing Heading 2 replaces the typed "/h" with the heading marker, so the document holds
    // only "## " and the caret sits after it at position 3. The menu then empties and the text
    // view keeps focus.
    EXPECT_EQ(h->text(), QStringLiteral("## "));
    EXPECT_EQ(h->view()->textCursor().position(), 3);
    EXPECT_TRUE(h->editor->slashMenu()->visibleLabels().isEmpty());
    EXPECT_TRUE(h->view()->hasFocus());
}

TEST(Editor, SlashMenuStaysHiddenWhenNothingMatches)
{
    const struct
    {
        const char* typed;
        bool shown;
    } cases[] = {{"/x", false}, {"a /", false}, {"/", true}, {"/code", true}, {"/h ", false}};
    for (const auto& c : cases) {
        auto h = makeEditor(QString());
        QTest::keyClicks(h->view(), QString::fromLatin1(c.typed));
        EXPECT_EQ(!h->editor->slashMenu()->visibleLabels().isEmpty(), c.shown) << c.typed;
    }
}

TEST(Editor, MarkersHideOffTheCaretLineAndShowOnIt)
{
    auto h = makeEditor(QStringLiteral("first\n**bold**\n[text](https://example.com/a \"T\")\n## Heading"));
    h->caretToLine(0);
    // off the caret line the markers take no room at all
    EXPECT_DOUBLE_EQ(h->xOf(1, 2), h->xOf(1, 0));
    EXPECT_DOUBLE_EQ(h->xOf(1, 8), h->xOf(1, 6));
    EXPECT_DOUBLE_EQ(h->xOf(2, 1), h->xOf(2, 0));
    // Column 33 is the end of the link line and column 5 its closing bracket, so everything from
    // the bracket on collapses to no width.
    EXPECT_DOUBLE_EQ(h->xOf(2, 33), h->xOf(2, 5)); // only "text" is left of the link
    EXPECT_DOUBLE_EQ(h->xOf(3, 3), h->xOf(3, 0));
    h->caretToLine(1);
    // On the caret line the markers are drawn, so the two asterisks span more than 5 units.
    EXPECT_GT(h->xOf(1, 2), h->xOf(1, 0) + 5);
    EXPECT_DOUBLE_EQ(h->xOf(2, 1), h->xOf(2, 0)); // the other lines stay hidden
    h->caretToLine(3);
    EXPECT_GT(h->xOf(3, 3), h->xOf(3, 0) + 5);
    EXPECT_DOUBLE_EQ(h->xOf(1, 2), h->xOf(1, 0));
    // updates holds the texts handed out as changes. Hiding and revealing markers leaves it empty.
    EXPECT_TRUE(h->updates.isEmpty()); // revealing never counts as a change
}

TEST(Editor, CtrlClickOpensOnlyWebLinks)
{
    auto h = makeEditor(QStringLiteral("top\n[text](https://example.com/x)\n[bad](javascript:alert(1))\nhttp://bare.example/y"));
    h->caretToLine(0);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::ControlModifier, h->pointOf(1, 2));
    ASSERT_EQ(h->opened.size(), 1);
    EXPECT_EQ(h->opened[0], QUrl(QStringLiteral("https://example.com/x")));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::ControlModifier, h->pointOf(2, 2));
    // The javascript: link is not opened, so the count stays at 1.
    EXPECT_EQ(h->opened.size(), 1);
    // A bare http address, written without brackets, is opened as well.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::ControlModifier, h->pointOf(3, 5));
    ASSERT_EQ(h->opened.size(), 2);
    EXPECT_EQ(h->opened[1], QUrl(QStringLiteral("http://bare.example/y")));
    // a plain click moves the caret and opens nothing
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->pointOf(1, 2));
    EXPECT_EQ(h->opened.size(), 2);
    // None of the clicks edited the text, so it still has four lines.
    EXPECT_EQ(h->text().count(u'\n'), 3);
}

TEST(Editor, EnterContinuesListsAndQuotes)
{
    // Each case is a single line with the caret placed on it by caretToLine, followed by Enter. An
    // empty list or task item loses its marker instead of continuing. A checked item continues as
    // an unchecked one, a number goes up by one, and plain indentation is carried over.
    const struct
    {
        const char* before;
        const char* after;
    } cases[] = {
        {"- [x] done", "- [x] done\n- [] "},
        {"3. three", "3. three\n4. "},
        {"- ", ""},
        {"  * nested", "  * nested\n  * "},
        {"- [ ] ", ""},
        {"> quoted", "> quoted\n> "},
        {"    indented", "    indented\n    "},
        {"plain", "plain\n"},
    };
    for (const auto& c : cases) {
        auto h = makeEditor(QString::fromLatin1(c.before));
        h->caretToLine(0);
        QTest::keyClick(h->view(), Qt::Key_Return);
        QString expected = QString::fromLatin1(c.after);
        // Expands the shorthand "[] " in the table to the unchecked box "[ ] " in the expected
        // text.
        expected.replace(QStringLiteral("[] "), QStringLiteral("[ ] "));
        EXPECT_EQ(h->text(), expected) << c.before;
        // After every case the caret ends at the very end of the document, just after the prefix
        // of the new line.
        EXPECT_EQ(h->view()->textCursor().position(), h->text().size()) << c.before;
    }
}

TEST(Editor, TypingAidsInLivePreviewAndNoneInRawMode)
{
    const struct
    {
        const char* typed;
        const char* simple;
        const char* raw;
    } cases[] = {
        {"**", "****", "**"},
        {"(", "()", "("},
        {"()", "()", "()"},
        {"\"", "\"\"", "\""},
        {"a'", "a'", "a'"},
        {"```", "```\n\n```", "```"},
        {"x==", "x====", "x=="},
        {"[", "[]", "["},
    };
    for (const auto& c : cases) {
        for (EditorMode mode : {EditorMode::Simple, EditorMode::Raw}) {
            auto h = makeEditor(QString(), mode);
            QTest::keyClicks(h->view(), QString::fromLatin1(c.typed));
            EXPECT_EQ(h->text(), QString::fromLatin1(mode == EditorMode::Simple ? c.simple : c.raw))
                << c.typed << (mode == EditorMode::Simple ? " simple" : " raw");
        }
    }
    // the fence puts the caret on the empty middle line; "**" leaves it between the pairs
    auto h = makeEditor(QString());
    QTest::keyClicks(h->view(), QStringLiteral("```"));
    // Block 1 is the empty middle line of the three-line fence.
    EXPECT_EQ(h->view()->textCursor().blockNumber(), 1);
    auto b = makeEditor(QString());
    QTest::keyClicks(b->view(), QStringLiteral("**bold"));
    // Typing "**" pairs to "****" with the caret in the middle, so "bold" lands between the pairs.
    EXPECT_EQ(b->text(), QStringLiteral("**bold**"));
    QTest::keyClick(b->view(), Qt::Key_Backspace);
    QTest::keyClick(b->view(), Qt::Key_Backspace);
    QTest::keyClick(b->view(), Qt::Key_Backspace);
    QTest::keyClick(b->view(), Qt::Key_Backspace);
    // Four backspaces remove exactly the four letters of "bold"; the markers remain.
    EXPECT_EQ(b->text(), QStringLiteral("****"));
    // Backspace between a bracket and its partner deletes both
    auto p = makeEditor(QString());
    QTest::keyClicks(p->view(), QStringLiteral("("));
    QTest::keyClick(p->view(), Qt::Key_Backspace);
    // One backspace between "(" and its automatic ")" leaves the document empty.
    EXPECT_EQ(p->text(), QString());
}

TEST(Editor, RawModeKeepsIndentationAndDrawsNoCheckbox)
{
    auto h = makeEditor(QStringLiteral("  - [ ] task"), EditorMode::Raw);
    h->caretToLine(0);
    // In raw mode Enter copies only the leading spaces, not the list or task marker.
    QTest::keyClick(h->view(), Qt::Key_Return);
    EXPECT_EQ(h->text(), QStringLiteral("  - [ ] task\n  "));
    // Raw mode has no checkbox area on the task line and no syntax highlighter.
    EXPECT_TRUE(h->view()->checkboxRect(h->view()->document()->firstBlock()).isEmpty());
    EXPECT_EQ(h->view()->highlighter(), nullptr);
}

TEST(Editor, CheckboxPressTogglesWithoutMovingTheCaretAndUndoes)
{
    const QString original = QStringLiteral("intro\n- [ ] buy milk\n- [X] done");
    auto h = makeEditor(original);
    h->caretToLine(0);
    // The caret position is recorded to show that clicking the box does not move it.
    const int caret = h->view()->textCursor().position();
    const QTextBlock task = h->view()->document()->findBlockByNumber(1);
    const QRectF box = h->view()->checkboxRect(task);
    ASSERT_FALSE(box.isEmpty());
    // Clicking the centre of the checkbox rectangle turns "[ ]" into "[x]".
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, box.center().toPoint());
    EXPECT_EQ(h->text(), QStringLiteral("intro\n- [x] buy milk\n- [X] done"));
    EXPECT_EQ(h->view()->textCursor().position(), caret);
    QCoreApplication::processEvents();
    // After the event loop runs, exactly one update is handed out, carrying the whole new text.
    ASSERT_EQ(h->updates.size(), 1);
    EXPECT_EQ(h->updates.back(), h->text());

    const QRectF done = h->view()->checkboxRect(h->view()->document()->findBlockByNumber(2));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, done.center().toPoint());
    // An upper-case "[X]" counts as checked and toggles to "[ ]".
    EXPECT_EQ(h->text(), QStringLiteral("intro\n- [x] buy milk\n- [ ] done"));

    QTest::keyClick(h->view(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(h->view(), Qt::Key_Z, Qt::ControlModifier);
    // Each toggle is its own undo step, so two presses of Ctrl+Z restore the original.
    EXPECT_EQ(h->text(), original);
}

TEST(Editor, TypingWithThreeSelectionsEditsAllThree)
{
    auto h = makeEditor(QStringLiteral("foo one foo two foo"));
    h->setCaret(1);
    QTest::keyClick(h->view(), Qt::Key_D, Qt::ControlModifier); // selects the word
    QTest::keyClick(h->view(), Qt::Key_D, Qt::ControlModifier); // adds the next "foo"
    QTest::keyClick(h->view(), Qt::Key_D, Qt::ControlModifier); // and the third
    // The first Ctrl+D only selects the word, so three presses give the main cursor plus two extra
    // ones.
    EXPECT_EQ(h->view()->extraCursors().size(), 2);
    QTest::keyClicks(h->view(), QStringLiteral("bar"));
    EXPECT_EQ(h->text(), QStringLiteral("bar one bar two bar"));
    QTest::keyClick(h->view(), Qt::Key_Backspace);
    // Backspace also acts at every cursor.
    EXPECT_EQ(h->text(), QStringLiteral("ba one ba two ba"));
    QTest::keyClick(h->view(), Qt::Key_Z, Qt::ControlModifier);
    // One undo reverts the backspace at all three places together.
    EXPECT_EQ(h->text(), QStringLiteral("bar one bar two bar"));
    QTest::keyClick(h->view(), Qt::Key_Escape);
    // Escape drops the extra cursors.
    EXPECT_TRUE(h->view()->extraCursors().isEmpty());

    // Ctrl+Shift+L selects every occurrence of the selection
    auto all = makeEditor(QStringLiteral("x a x b x"));
    QTextCursor c = all->view()->textCursor();
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    all->view()->setTextCursor(c);
    QTest::keyClick(all->view(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(all->view(), QStringLiteral("yy"));
    // All three "x" were selected, so the typed text replaces each of them.
    EXPECT_EQ(all->text(), QStringLiteral("yy a yy b yy"));
}

TEST(Editor, FindPanelBindingsAndReplaceAllIsOneStep)
{
    // With no options set, "cat" matches all four words whatever their case.
    auto h = makeEditor(QStringLiteral("Cat cat CAT\ncat"));
    QTest::keyClick(h->view(), Qt::Key_F, Qt::ControlModifier);
    FindPanel* find = h->editor->findPanel();
    ASSERT_TRUE(find->isVisible());
    EXPECT_TRUE(find->findField()->hasFocus());
    QTest::keyClicks(find->findField(), QStringLiteral("cat"));
    EXPECT_EQ(find->matches().size(), 4);
    // F3 moves to a match and Ctrl+G to the next one. Shift+F3 steps back to the first match
    // found.
    QTest::keyClick(find->findField(), Qt::Key_F3);
    const int first = h->view()->textCursor().selectionStart();
    QTest::keyClick(find->findField(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_GT(h->view()->textCursor().selectionStart(), first);
    QTest::keyClick(find->findField(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(h->view()->textCursor().selectionStart(), first);

    // With the first flag, only the two all-lower-case words match. With the second, "c.t" finds
    // all four. With the third, "ca" finds nothing, and "ca" occurs only inside longer words.
    find->setOptions(true, false, false);
    EXPECT_EQ(find->matches().size(), 2);
    find->setOptions(false, true, false);
    find->setQuery(QStringLiteral("c.t"));
    EXPECT_EQ(find->matches().size(), 4);
    find->setOptions(false, false, true);
    find->setQuery(QStringLiteral("ca"));
    EXPECT_EQ(find->matches().size(), 0);

    find->setOptions(false, false, false);
    find->setQuery(QStringLiteral("cat"));
    find->setReplacement(QStringLiteral("dog"));
    // Replace All rewrites every match, including the mixed-case ones, and a single undo brings
    // all of them back.
    find->replaceAll();
    EXPECT_EQ(h->text(), QStringLiteral("dog dog dog\ndog"));
    h->view()->undo();
    EXPECT_EQ(h->text(), QStringLiteral("Cat cat CAT\ncat"));

    // Escape in the find field hides the panel and returns focus to the text.
    QTest::keyClick(find->findField(), Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    EXPECT_TRUE(h->view()->hasFocus());

    // Ctrl+Alt+G goes to a line
    QTest::keyClick(h->view(), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClicks(find->goToLineField(), QStringLiteral("2"));
    QTest::keyClick(find->goToLineField(), Qt::Key_Return);
    // Line numbers are typed 1-based, so "2" lands on block 1.
    EXPECT_EQ(h->view()->textCursor().blockNumber(), 1);
}

TEST(Editor, TabIndentsAndShiftTabOutdents)
{
    auto h = makeEditor(QStringLiteral("- a\n- b"));
    QTextCursor c = h->view()->textCursor();
    c.setPosition(0);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    h->view()->setTextCursor(c);
    // With both lines selected, Tab indents each by two spaces and keeps focus in the editor
    // instead of moving it.
    QTest::keyClick(h->view(), Qt::Key_Tab);
    EXPECT_EQ(h->text(), QStringLiteral("  - a\n  - b"));
    EXPECT_TRUE(h->view()->hasFocus());
    // Shift+Tab arrives as Key_Backtab and removes the two spaces again.
    QTest::keyClick(h->view(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(h->text(), QStringLiteral("- a\n- b"));
}

TEST(Editor, InsertHeadingReplacesTextBeforeTheCaret)
{
    auto h = makeEditor(QStringLiteral("hello world"));
    // The caret sits after "hello ", so the text before it on the line gives way to the heading
    // marker.
    h->setCaret(6);
    h->editor->replaceLineStartWith(QStringLiteral("# "));
    EXPECT_EQ(h->text(), QStringLiteral("# world"));
    // through the menu items, in their order
    const MenuItems items = h->editor->contextMenuItems(QPoint(1, 1));
    QStringList labels;
    for (const MenuItem& i : items)
        labels << i.label;
    // The nine items come in this order; index 6 is Find in All Notes.
    EXPECT_EQ(labels, QStringList({QStringLiteral("Edit Title"), QStringLiteral("Cut"), QStringLiteral("Copy"),
                                   QStringLiteral("Paste"), QStringLiteral("Select All"), QStringLiteral("Find in Note"),
                                   QStringLiteral("Find in All Notes"), QStringLiteral("Insert Heading"),
                                   QStringLiteral("Insert List")}));
    // Pressing that item reaches the harness's search callback once.
    items[6].onPress();
    EXPECT_EQ(h->searchOpened, 1);
}

TEST(Editor, EditTitleSelectsTheFirstLineAfterItsMarker)
{
    auto h = makeEditor(QStringLiteral("## My title\nbody"));
    h->caretToLine(1);
    h->editor->editTitle();
    EXPECT_EQ(h->view()->textCursor().selectedText(), QStringLiteral("My title"));
}

TEST(Editor, PastingAnAddressOverASelectionMakesALink)
{
    auto h = makeEditor(QStringLiteral("see docs here"));
    QTextCursor c = h->view()->textCursor();
    // Selects "docs", from position 4 to 8.
    c.setPosition(4);
    c.setPosition(8, QTextCursor::KeepAnchor);
    h->view()->setTextCursor(c);
    QApplication::clipboard()->setText(QStringLiteral("www.example.com/docs"));
    QTest::keyClick(h->view(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(h->text(), QStringLiteral("see [docs](https://www.example.com/docs) here"));
}

TEST(Editor, OnUpdateCarriesTheWholeDocumentAfterEveryChangeOnly)
{
    auto h = makeEditor(QStringLiteral("# A\nb"));
    // Moving the caret is not a change, so nothing is handed out.
    QTest::keyClick(h->view(), Qt::Key_Down);
    QTest::keyClick(h->view(), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_TRUE(h->updates.isEmpty());
    h->caretToLine(1);
    QTest::keyClick(h->view(), Qt::Key_C);
    EXPECT_EQ(h->text(), QStringLiteral("# A\nbc")); // current before the hand-out
    QCoreApplication::processEvents();
    QTest::keyClick(h->view(), Qt::Key_D);
    QCoreApplication::processEvents();
    EXPECT_EQ(h->updates, QStringList({QStringLiteral("# A\nbc"), QStringLiteral("# A\nbcd")}));
    // keys within one turn of the event loop come out once, with the text after the last
    QTest::keyClicks(h->view(), QStringLiteral("ef"));
    QCoreApplication::processEvents();
    // mid(2) skips the two earlier updates.
    EXPECT_EQ(h->updates.mid(2), QStringList({QStringLiteral("# A\nbcdef")}));
    // a text replaced from outside is not handed back, and waiting changes are not lost to it
    QTest::keyClick(h->view(), Qt::Key_G);
    h->editor->replaceContent(QStringLiteral("other"));
    QCoreApplication::processEvents();
    // The pending "g" is delivered with the text as it was before replaceContent, and "other"
    // itself is never handed back.
    EXPECT_EQ(h->updates.mid(3), QStringList({QStringLiteral("# A\nbcdefg")}));
    // nor to the editor going away
    QTest::keyClick(h->view(), Qt::Key_H);
    h->editor.reset();
    // Destroying the editor delivers the pending change, "otherh", without another turn of the
    // event loop.
    EXPECT_EQ(h->updates.mid(4), QStringList({QStringLiteral("otherh")}));
}

TEST(Editor, OnUpdateTextIsTheDocumentAfterEveryKindOfEdit)
{
    // Non-breaking spaces and line separators are the user's characters and stay as they are.
    const QString start = QStringLiteral("# Title\u00a0one\nline\u2028two\n- [ ] task\n\nend");
    auto h = makeEditor(start);
    EXPECT_EQ(h->text(), start);
    QTextDocument* doc = h->view()->document();
    // Builds a cursor at from, selecting up to to when to is given.
    auto cursorAt = [&](int from, int to = -1) {
        QTextCursor c(doc);
        c.setPosition(from);
        if (to >= 0)
            c.setPosition(to, QTextCursor::KeepAnchor);
        return c;
    };
    const struct
    {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"type", [&] { h->caretToLine(1); QTest::keyClicks(h->view(), QStringLiteral("x\u00a0y")); }},
        {"enter", [&] { QTest::keyClick(h->view(), Qt::Key_Return); }},
        {"delete across lines", [&] { cursorAt(3, 20).removeSelectedText(); }},
        {"paste lines", [&] { cursorAt(2).insertText(QStringLiteral("a\nb\r\nc\n")); }},
        {"replace everything but the end", [&] { cursorAt(0, doc->characterCount() - 3).insertText(QStringLiteral("new\ntext")); }},
        {"checkbox line", [&] { cursorAt(0).insertText(QStringLiteral("- [ ] ")); }},
        {"undo", [&] { doc->undo(); }},
        {"undo", [&] { doc->undo(); }},
        {"redo", [&] { doc->redo(); }},
        {"backspace at start", [&] { h->caretToLine(1, false); QTest::keyClick(h->view(), Qt::Key_Backspace); }},
        {"many changes in one turn", [&] {
             // 600 inserts at positions 0 to 6, alternating a newline and "w", in one turn. The
             // last update must still equal the whole result.
             for (int i = 0; i < 600; ++i)
                 cursorAt(i % 7).insertText(i % 2 ? QStringLiteral("\n") : QStringLiteral("w"));
         }},
        {"select all and type", [&] { h->view()->selectAll(); QTest::keyClicks(h->view(), QStringLiteral("z")); }},
        {"clear", [&] { h->view()->selectAll(); QTest::keyClick(h->view(), Qt::Key_Delete); }},
    };
    for (const auto& step : edits) {
        SCOPED_TRACE(step.what);
        const qsizetype before = h->updates.size();
        step.edit();
        QCoreApplication::processEvents();
        QString whole = doc->toRawText();
        // toRawText separates blocks with QChar::ParagraphSeparator. Turning those into newlines
        // gives the expected text, while the typed U+2028 line separator stays as it is.
        whole.replace(QChar::ParagraphSeparator, u'\n');
        // Every edit, undo and redo included, must produce at least one new update.
        ASSERT_GT(h->updates.size(), before);
        EXPECT_EQ(h->updates.last(), whole);
        EXPECT_EQ(h->text(), whole);
    }
    // The last edit deleted everything.
    EXPECT_TRUE(h->text().isEmpty());
}

TEST(Editor, PlaceholderReadOnlyWrapAndGutter)
{
    auto empty = makeEditor(QString());
    // The placeholder shows only while the document is empty.
    EXPECT_EQ(empty->view()->placeholderText(), QStringLiteral("Start writing... Type / for commands"));
    QTest::keyClicks(empty->view(), QStringLiteral("a"));
    EXPECT_TRUE(empty->view()->placeholderText().isEmpty());

    EditorSettings s;
    s.editable = false;
    s.textWrap = false;
    s.showLineNumbers = true;
    auto h = makeEditor(QStringLiteral("one\ntwo\nthree"), EditorMode::Simple, s);
    // With editable off, typed keys change nothing.
    QTest::keyClicks(h->view(), QStringLiteral("xyz"));
    EXPECT_EQ(h->text(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(h->view()->lineWrapMode(), QPlainTextEdit::NoWrap);
    ASSERT_NE(h->editor->gutter(), nullptr);
    EXPECT_TRUE(h->editor->gutter()->isVisible());
    const QRectF second = h->view()->blockGeometry(h->view()->document()->findBlockByNumber(1));
    EXPECT_EQ(h->editor->gutter()->lineAt(int(second.center().y())), 2);
}

TEST(Editor, LineBoxesFollowTheTextSizeAndHeadingLevels)
{
    auto h = makeEditor(QStringLiteral("body\n# H1\n## H2\n### H3\n---\n"));
    h->caretToLine(5);
    auto height = [&](int line) { return h->view()->blockGeometry(h->view()->document()->findBlockByNumber(line)).height(); };
    EXPECT_EQ(height(0), 28);                         // 1.65 × 17
    EXPECT_EQ(height(1), std::round(17 * 2.2 * 1.35)); // 50
    // 17 × 1.7 × 1.5 = 43.35, so 43. The H3 line gives 17 × 1.3 × 1.4 = 30.94, so 31.
    EXPECT_EQ(height(2), std::round(17 * 1.7 * 1.5));
    EXPECT_EQ(height(3), std::round(17 * 1.3 * 1.4));
    EXPECT_EQ(height(4), 28); // a hidden rule keeps its line
    // moving the caret between lines of equal size moves nothing
    const qreal top = h->view()->blockGeometry(h->view()->document()->findBlockByNumber(4)).top();
    h->caretToLine(0);
    EXPECT_EQ(h->view()->blockGeometry(h->view()->document()->findBlockByNumber(4)).top(), top);
}

TEST(Editor, SpellingUnderlinesAndSuggests)
{
    auto h = makeEditor(QStringLiteral("This sentense has `codez` and #tagz."));
    // Skipped when the dictionary cannot be loaded.
    if (!h->editor->spelling()->isAvailable())
        GTEST_SKIP() << "no en_US dictionary";
    h->editor->spelling()->recheckNow();
    // Offset 7 is inside "sentense"; the returned cursor selects the whole word.
    const QTextCursor word = h->editor->spelling()->misspeltWordAt(7);
    ASSERT_FALSE(word.isNull());
    EXPECT_EQ(word.selectedText(), QStringLiteral("sentense"));
    // Offset 20 is in the backticked "codez" and offset 32 is in "#tagz"; neither is flagged.
    EXPECT_TRUE(h->editor->spelling()->misspeltWordAt(20).isNull()); // inside code
    EXPECT_TRUE(h->editor->spelling()->misspeltWordAt(32).isNull()); // a tag
    // For a misspelt word under the point, suggestions come first among the menu items, and
    // pressing the first one replaces the word.
    const MenuItems items = h->editor->contextMenuItems(h->pointOf(0, 7));
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items[0].label, QStringLiteral("sentence"));
    items[0].onPress();
    EXPECT_EQ(h->text(), QStringLiteral("This sentence has `codez` and #tagz."));
    auto none = makeEditor(QStringLiteral("sentense"), EditorMode::Simple, [] {
        EditorSettings s;
        // A dictionary path that does not exist leaves spelling unavailable.
        s.dictionaryPath = QStringLiteral("/nonexistent/xx_XX");
        return s;
    }());
    EXPECT_FALSE(none->editor->spelling()->isAvailable());
}

// Cycles through sixteen kinds of line, including fences, tabs, trailing spaces and non-ASCII
// text, to build a document of the given length. 500 lines repeat the pool 31 times plus four
// lines.
QString mixedDocument(int lines)
{
    const QStringList pool = {
        QStringLiteral("# Heading with #tag"), QStringLiteral("Some **bold**, *em* and `code` text."),
        QStringLiteral("- [ ] task item"),    QStringLiteral("- [x] done item"),
        QStringLiteral("> a quote with ==mark=="), QStringLiteral("1. numbered"),
        QStringLiteral("```python"),          QStringLiteral("print('#no-tag')"),
        QStringLiteral("```"),                QStringLiteral("A [link](https://example.com/a_b) and ~~strike~~"),
        QStringLiteral("---"),                QStringLiteral(""),
        QStringLiteral("    indented code"),  QStringLiteral("Trailing spaces   "),
        QStringLiteral("\tTabbed line"),      QStringLiteral("Unicode: caf\u00e9 \u2014 \u65e5\u672c"),
    };
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << pool[i % pool.size()];
    return out.join(u'\n');
}

TEST(Editor, MixedDocumentRoundTripsThroughBothModes)
{
    const QString doc = mixedDocument(500);
    QString carried = doc;
    // The text from each editor seeds the next one, so a change made in any mode would carry into
    // the later ones and fail the comparison.
    for (EditorMode mode : {EditorMode::Simple, EditorMode::Raw, EditorMode::Simple}) {
        auto h = makeEditor(carried, mode);
        // wander through the document so every kind of line is revealed and hidden again
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(h->view(), Qt::Key_Down);
        // Ctrl+End, Ctrl+A and Ctrl+Home move and select without editing, so no update may appear.
        QTest::keyClick(h->view(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(h->view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(h->view(), Qt::Key_Home, Qt::ControlModifier);
        EXPECT_TRUE(h->updates.isEmpty());
        carried = h->text();
        // The bytes must match the original exactly after each mode in turn.
        EXPECT_EQ(carried.toUtf8(), doc.toUtf8());
    }
}

} // namespace
} // namespace penlet::ui::editor
