// Text that an input method commits (a dead key, a compose sequence, an IME) is typed text: the
// typing aids and the extra cursors act on it as on keys.
#include "EditorTestSupport.h"

#include <QInputMethodEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

using namespace Qt::StringLiterals;
using test::makeEditor;

void compose(EditorView* view, const QString& preedit)
{
    QInputMethodEvent event(preedit, {});
    QApplication::sendEvent(view, &event);
}

void commit(EditorView* view, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(view, &event);
}

TEST(EditorInputMethod, CommittedTextGetsTheTypingAids)
{
    const struct
    {
        const char* name;
        QStringList commits;
        const char* simple; // live preview: with the aids
        const char* raw;    // raw mode: exactly what was committed
    } cases[] = {
        {"backtick fence", {u"`"_s, u"`"_s, u"`"_s}, "```\n\n```", "```"},
        {"pair", {u"("_s}, "()", "("},
        {"quote pair", {u"\""_s}, "\"\"", "\""},
        {"emphasis pair", {u"*"_s, u"*"_s}, "****", "**"},
        {"one commit, several characters", {u"[x"_s}, "[x", "[x"},
    };
    for (const auto& c : cases) {
        for (const EditorMode mode : {EditorMode::Simple, EditorMode::Raw}) {
            SCOPED_TRACE(std::string(c.name) + (mode == EditorMode::Simple ? " simple" : " raw"));
            auto h = makeEditor(QString(), mode);
            for (const QString& text : c.commits)
                commit(h->view(), text);
            EXPECT_EQ(h->text(), QString::fromUtf8(mode == EditorMode::Simple ? c.simple : c.raw));
        }
    }
    // The fence leaves the caret on its empty middle line, as typed keys do.
    auto fence = makeEditor(QString());
    for (int i = 0; i < 3; ++i)
        commit(fence->view(), u"`"_s);
    EXPECT_EQ(fence->view()->textCursor().blockNumber(), 1);
}

TEST(EditorInputMethod, ACompositionEndsInOneCommitWithNothingLeftOver)
{
    // A dead key shows its accent while composing, then commits the finished character; an IME
    // shows its reading, then commits the word. Composing adds nothing to the text.
    auto h = makeEditor(QString());
    compose(h->view(), u"("_s);
    EXPECT_EQ(h->text(), QString());
    commit(h->view(), u"("_s);
    EXPECT_EQ(h->text(), u"()"_s);
    EXPECT_EQ(h->view()->textCursor().position(), 1); // between the pair
    EXPECT_TRUE(h->view()->textCursor().block().layout()->preeditAreaText().isEmpty());
    compose(h->view(), u"にほん"_s);
    commit(h->view(), u"日本"_s);
    EXPECT_EQ(h->text(), u"(日本)"_s);
    EXPECT_TRUE(h->view()->textCursor().block().layout()->preeditAreaText().isEmpty());
}

TEST(EditorInputMethod, CommittedTextReachesEveryCursor)
{
    auto h = makeEditor(u"foo one foo"_s);
    h->setCaret(1);
    QTest::keyClick(h->view(), Qt::Key_D, Qt::ControlModifier); // selects the word
    QTest::keyClick(h->view(), Qt::Key_D, Qt::ControlModifier); // and the next "foo"
    ASSERT_EQ(h->view()->extraCursors().size(), 1);
    commit(h->view(), u"é"_s); // a dead key and "e"
    EXPECT_EQ(h->text(), u"é one é"_s);
    commit(h->view(), u"日本"_s);
    EXPECT_EQ(h->text(), u"é日本 one é日本"_s);
    // one undo step, as for keys
    QTest::keyClick(h->view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(h->text(), u"é one é"_s);
}

} // namespace
} // namespace penlet::ui::editor
