/*
 * Drives the live editor through its keyboard, find panel, spell checker and bracket matcher,
 * checking what the view shows rather than internal state. Each test builds its own editor with
 * makeEditor, sometimes in raw mode. It then reads the caret rectangle, the focus chain, the
 * palette, pixels grabbed from the viewport, or the extra selections kept per layer. The layer
 * helper turns a layer's selections into the words they cover, so expectations read as text.
 * Table-driven cases run under SCOPED_TRACE so a failure names its case.
 */
#include "EditorTestSupport.h"

#include "ui/editor/BracketMatcher.h"
#include "ui/editor/FindPanel.h"
#include "ui/editor/SpellCheckDecorator.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

using namespace Qt::StringLiterals;

using test::makeEditor;

// Returns the selected text of each extra selection in one layer, in the order the layer holds
// them; an empty layer gives an empty list.
QStringList layerTexts(EditorView* view, ExtraSelectionOwner::Layer layer)
{
    QStringList out;
    for (const QTextEdit::ExtraSelection& s : view->selections().get(layer))
        out << s.cursor.selectedText();
    return out;
}

// Each case places the caret and records its horizontal centre. It then presses the key twice and
// requires the centre to stay within the tolerance after each press, so revealing or hiding
// markers must not drag the caret sideways.
TEST(EditorCaret, UpAndDownKeepTheVisualColumnAcrossRevealedMarkers)
{
    // The middle line hides "**" and "~~" off the caret line; moving onto it reveals them.
    const QString doc = QStringLiteral("plain words on the first line of text\n"
                                       "**bold** and ~~gone~~ words on the middle line\n"
                                       "plain words on the third line of text too");
    const struct
    {
        const char* name;
        int startLine;
        int startColumn;
        Qt::Key key;
    } cases[] = {
        {"down onto markers", 0, 22, Qt::Key_Down},
        {"up onto markers", 2, 22, Qt::Key_Up},
        {"off a line placed while hidden", 1, 30, Qt::Key_Down},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = makeEditor(doc);
        QTextCursor start(h->view()->document()->findBlockByNumber(c.startLine));
        start.setPosition(start.position() + c.startColumn);
        h->view()->setTextCursor(start);
        const int x0 = h->view()->cursorRect().center().x();
        // Half the width of an 'm' plus one pixel: with a 10-pixel 'm' the caret may drift 6
        // pixels, less than a character.
        const int tolerance = QFontMetrics(h->view()->font()).horizontalAdvance(u'm') / 2 + 1;
        QTest::keyClick(h->view(), c.key);
        EXPECT_NEAR(h->view()->cursorRect().center().x(), x0, tolerance);
        QTest::keyClick(h->view(), c.key);
        EXPECT_NEAR(h->view()->cursorRect().center().x(), x0, tolerance);
    }
}

// The panel's buttons and check boxes are reachable with Tab, in reading order, and a box is
// toggled with Space; a click does not take the focus from the field.
TEST(EditorFind, TabReachesEveryControlInReadingOrder)
{
    auto h = makeEditor(QStringLiteral("one needle here"));
    h->editor->openSearch();
    FindPanel* find = h->editor->findPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find->findField()->hasFocus(); }));
    QStringList walked;
    // Ten presses for the ten expected controls; each records the accessible name of whatever now
    // has focus, so a skipped or extra stop shifts the whole list.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(QApplication::focusWidget()->accessibleName());
    }
    EXPECT_EQ(walked, (QStringList{u"next"_s, u"previous"_s, u"all"_s, u"match case"_s, u"regexp"_s, u"by word"_s,
                                   u"close"_s, u"Replace"_s, u"replace"_s, u"replace all"_s}));
    // The first check box found under the panel; Space must check it, then a mouse click on it
    // must leave the focus in the search field set just before.
    auto* matchCase = find->findChild<QCheckBox*>();
    ASSERT_NE(matchCase, nullptr);
    matchCase->setFocus();
    QTest::keyClick(matchCase, Qt::Key_Space);
    EXPECT_TRUE(matchCase->isChecked());
    find->findField()->setFocus();
    QTest::mouseClick(matchCase, Qt::LeftButton);
    EXPECT_TRUE(find->findField()->hasFocus());
}

TEST(EditorFind, CurrentMatchIsWhiteOnTheAccent)
{
    auto h = makeEditor(QStringLiteral("one needle here\nand another needle there"));
    h->editor->openSearch();
    FindPanel* find = h->editor->findPanel();
    QTest::keyClicks(find->findField(), QStringLiteral("needle"));
    // F3 in the field must select a match in the view, which the assertion below requires before
    // any colour is checked.
    QTest::keyClick(find->findField(), Qt::Key_F3);
    ASSERT_TRUE(h->view()->textCursor().hasSelection());
    const EditorTheme& theme = h->view()->theme();
    EXPECT_EQ(h->view()->palette().color(QPalette::Highlight), theme.accent);
    EXPECT_EQ(h->view()->palette().color(QPalette::HighlightedText), QColor(Qt::white));

    // the drawn match: accent fill with white glyphs on it
    const QTextCursor match = h->view()->textCursor();
    const QTextBlock block = match.block();
    const int line = block.blockNumber();
    // The match rectangle runs from the start to the end glyph position, grown 6 pixels up and
    // down and trimmed 2 on the right.
    const QRect r = QRect(h->pointOf(line, match.selectionStart() - block.position()),
                          h->pointOf(line, match.selectionEnd() - block.position()))
                        .adjusted(0, -6, -2, 6);
    const QImage image = h->viewport()->grab().toImage();
    int white = 0;
    int accent = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor px = image.pixelColor(x, y);
            white += px.lightness() > 235 ? 1 : 0;
            accent += px == theme.accent ? 1 : 0;
        }
    // Over a third of the area must be exactly the accent colour, and more than 10 pixels near
    // white for the glyphs: a 60 by 30 area needs over 600 accent pixels.
    EXPECT_GT(accent, r.width() * r.height() / 3);
    EXPECT_GT(white, 10);

    // an ordinary selection goes back to the usual colours
    QTest::keyClick(h->view(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_NE(h->view()->palette().color(QPalette::Highlight), theme.accent);
    EXPECT_EQ(h->view()->palette().color(QPalette::HighlightedText), theme.text);
}

TEST(EditorSpelling, LinksCodeAndTheProductNameAreNotUnderlinedInEitherMode)
{
    const QString doc = QStringLiteral("Penlet and Penlet's notes have a mistayke.\n"
                                       "A [linkk textt](https://exmple.com/wrongg \"titel\") and <https://exmple.org/zzq>\n"
                                       "```\n"
                                       "codde insde a fence\n"
                                       "```\n"
                                       "after the fense");
    // Both modes must underline the same words; a missing en_US dictionary skips the whole test,
    // not only the current mode.
    for (const EditorMode mode : {EditorMode::Simple, EditorMode::Raw}) {
        SCOPED_TRACE(mode == EditorMode::Simple ? "live preview" : "raw");
        auto h = makeEditor(doc, mode);
        if (!h->editor->spelling()->isAvailable())
            GTEST_SKIP() << "no en_US dictionary";
        // recheckNow is called before each read so the layer reflects the current text.
        h->editor->spelling()->recheckNow();
        EXPECT_EQ(layerTexts(h->view(), ExtraSelectionOwner::Layer::Spelling),
                  QStringList({QStringLiteral("mistayke"), QStringLiteral("fense")}));
        // typing a fence open above changes what is code below it
        QTextCursor c(h->view()->document()->findBlockByNumber(5));
        // Inserted at the start of the last line, outside the fence, so the new word must be
        // underlined and appear between the two earlier ones in document order.
        c.insertText(QStringLiteral("wrongg "));
        h->editor->spelling()->recheckNow();
        EXPECT_EQ(layerTexts(h->view(), ExtraSelectionOwner::Layer::Spelling),
                  QStringList({QStringLiteral("mistayke"), QStringLiteral("wrongg"), QStringLiteral("fense")}));
    }
}

TEST(EditorBrackets, TheBracketAtTheCaretAndItsPartnerAreTinted)
{
    // Positions: f0 (1 a2 [3 14 ]5 ,6 space7 {8 b9 }10 )11 space12 (13, the line break 14, x15 )16
    // space17 ]18; the "(" at 13 pairs with the ")" on the next line.
    const QString doc = QStringLiteral("f(a[1], {b}) (\nx) ]");
    const struct
    {
        int caret;
        QList<int> tinted; // positions of the tinted pair, in document order
    } cases[] = {
        {2, {1, 11}},   // after "(": its partner at the end of the call
        {1, {1, 11}},   // before "("
        {12, {1, 11}},  // after ")"
        {6, {3, 5}},    // after "]"
        {9, {8, 10}},   // after "{"
        {14, {13, 16}}, // across lines
        {18, {}},       // a stray "]"
        {7, {}},        // no bracket next to the caret
    };
    // One editor serves all cases; only the caret moves between them.
    auto h = makeEditor(doc);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        h->setCaret(c.caret);
        QList<int> tinted;
        for (const QTextEdit::ExtraSelection& s : h->view()->selections().get(ExtraSelectionOwner::Layer::Brackets))
            tinted << s.cursor.selectionStart();
        // Sorted so the comparison does not depend on the order the layer lists the two
        // selections.
        std::sort(tinted.begin(), tinted.end());
        EXPECT_EQ(tinted, c.tinted);
    }
    // a selection shows no pair; raw mode has none at all
    QTextCursor sel = h->view()->textCursor();
    sel.setPosition(1);
    sel.setPosition(2, QTextCursor::KeepAnchor);
    h->view()->setTextCursor(sel);
    EXPECT_TRUE(h->view()->selections().get(ExtraSelectionOwner::Layer::Brackets).isEmpty());
    auto raw = makeEditor(doc, EditorMode::Raw);
    raw->setCaret(2);
    EXPECT_TRUE(raw->view()->selections().get(ExtraSelectionOwner::Layer::Brackets).isEmpty());
}

} // namespace
} // namespace penlet::ui::editor
