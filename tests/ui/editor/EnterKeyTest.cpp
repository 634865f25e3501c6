/*
 * Checks that four Enter key variants act the same in Simple and Raw mode, with one caret or
 * several. List, task and quote markup carries over to the new line, and the stored text gets a
 * real line break. Each case is written as a marked string: parseMarked strips the markers into
 * plain text and cursor positions, the editor is built and given cursors from those, and
 * withCursors writes the result back in the same notation so a single string comparison covers
 * text and cursors together.
 */
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

using test::makeEditor;

// A document written with its cursors: "|" is the main caret, "^" another cursor.
struct Marked
{
    QString text;
    // Stays -1 when the string has no '|'.
    int caret = -1;
    QList<int> others;
};

Marked parseMarked(const char* marked)
{
    Marked m;
    for (const QChar ch : QString::fromUtf8(marked)) {
        // Positions count only the real characters before a marker, so "x^y|z" gives text "xyz",
        // another cursor at 1 and the caret at 2.
        if (ch == u'|')
            m.caret = int(m.text.size());
        else if (ch == u'^')
            m.others.append(int(m.text.size()));
        else
            m.text.append(ch);
    }
    return m;
}

QString withCursors(const QString& text, int caret, const QList<int>& others)
{
    QString out;
    // Runs up to text.size() inclusive so that a cursor at the very end is written; when both fall
    // on one position, '^' is written before '|'.
    for (int i = 0; i <= text.size(); ++i) {
        if (others.contains(i))
            out.append(u'^');
        if (i == caret)
            out.append(u'|');
        if (i < text.size())
            out.append(text[i]);
    }
    return out;
}

// Every Enter key is Enter: Shift and the keypad change nothing, with one cursor or several.
TEST(EditorEnter, EveryEnterKeyContinuesMarkupAndBreaksTheStoredLine)
{
    const struct
    {
        const char* before;
        const char* after;
        EditorMode mode = EditorMode::Simple;
    } cases[] = {
        {"- [x] done|", "- [x] done\n- [ ] |"},
        {"1. [ ] a|", "1. [ ] a\n2. [ ] |"},
        {"9) b|", "9) b\n10) |"},
        {"- ab|cd", "- ab\n- |cd"},
        {"3. one |two", "3. one\n4. |two"},
        {"  * [x] buy| milk", "  * [x] buy\n  * [ ] | milk"},
        {"- [ ] |task", "- [ ] \n- [ ] |task"},
        {"> quo|ted", "> quo\n> |ted"},
        {"-| a", "-\n| a"}, // on the marker itself: a plain line break
        {"plain te|xt", "plain te\n|xt"},
        {"  indented|", "  indented\n  |"},
        {"- a^\n- b|", "- a\n- ^\n- b\n- |"},
        {"x^y|z", "x\n^y\n|z"},
        {"  - raw|", "  - raw\n  |", EditorMode::Raw},
        {"a^b|", "a\n^b\n|", EditorMode::Raw},
    };
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier},
        {"Shift+keypad Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier},
    };
    for (const auto& c : cases) {
        const Marked before = parseMarked(c.before);
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(c.before) + " / " + k.name + (c.mode == EditorMode::Raw ? " / raw" : ""));
            // Each key gets a fresh editor, so no edit from an earlier key carries over.
            auto h = makeEditor(before.text, c.mode);
            h->setCaret(before.caret);
            QList<QTextCursor> others;
            for (int at : before.others) {
                QTextCursor o(h->view()->document());
                o.setPosition(at);
                others.append(o);
            }
            h->view()->setExtraCursors(others);
            QTest::keyClick(h->view(), k.key, k.modifiers);
            QCoreApplication::processEvents();

            QList<int> otherPositions;
            for (const QTextCursor& o : h->view()->extraCursors())
                otherPositions.append(o.position());
            EXPECT_EQ(withCursors(h->text(), h->view()->textCursor().position(), otherPositions), QString::fromUtf8(c.after));
            // what is stored has the lines the user sees
            ASSERT_FALSE(h->updates.isEmpty());
            EXPECT_EQ(h->updates.last(), h->text());
            // A plain Qt text edit inserts U+2028 inside the block on Shift+Enter; this check and
            // the block count below make sure every variant splits the block instead.
            EXPECT_FALSE(h->text().contains(QChar::LineSeparator));
            // n newlines must mean n+1 blocks, so "- a\n- b" has one newline and two blocks.
            EXPECT_EQ(h->text().count(u'\n') + 1, h->view()->document()->blockCount());
        }
    }
}

} // namespace
} // namespace penlet::ui::editor
