/*
 * Pasting a fence opener into a long document must restyle the lines in view at once, let the
 * remaining blocks catch up on later turns of the event loop, and end up matching a full top-down
 * scan. longDocument builds the text. staleBlocks is the reference: it re-scans from the first
 * block with one shared LineState and compares each block's stored BlockData. Each case pastes
 * through the clipboard and checks the caret's neighbourhood before any events run. It then
 * applies its own action and waits for the highlighter to report no stale blocks.
 */
#include "EditorTestSupport.h"

#include "ui/editor/MarkdownHighlighter.h"
#include "ui/editor/MarkdownSyntax.h"

#include <QApplication>
#include <QClipboard>

#include <functional>

#include <gtest/gtest.h>

namespace penlet::ui::editor {
namespace {

using test::makeEditor;

QString longDocument()
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << (i % 50 == 10 ? QStringLiteral("```js") : i % 50 == 12 ? QStringLiteral("```")
                                                                        : QStringLiteral("Line %1 with **bold** and #tag").arg(i));
    return lines.join(u'\n');
}

// Blocks [from, to] whose styling differs from a scan of the whole document from the top.
QList<int> staleBlocks(const QTextDocument* doc, int from, int to)
{
    QList<int> stale;
    LineState state;
    // The scan always starts at the first block because each line's result depends on the state
    // left by every earlier line. It stops after block `to`.
    for (QTextBlock b = doc->firstBlock(); b.isValid() && b.blockNumber() <= to; b = b.next()) {
        // scanLine updates `state` in place, which carries fence mode on to the next line.
        const ScannedLine fresh = scanLine(b.text(), state);
        const auto* data = BlockData::of(b);
        // Blocks before `from` are scanned only to build the state. A block with no BlockData at
        // all counts as stale.
        if (b.blockNumber() >= from && (!data || data->line.kind != fresh.kind || data->line.spans != fresh.spans))
            stale << b.blockNumber();
    }
    return stale;
}

// A tilde fence opened in the middle turns every later line into code (no "~~~" follows); the
// lines in view change at once, the rest soon after, and lines scrolled to in between are
// never shown stale.
TEST(EditorRestyle, AFenceOverTheRestOfTheDocumentRestylesTheViewFirstAndTheRestSoon)
{
    // Each case gives a name for the trace, an action run right after the paste before any events
    // are processed, and whether to check the document end immediately.
    const struct
    {
        const char* name;
        std::function<void(test::Harness&)> thenBeforeEvents;
        bool jumpToEnd;
    } cases[] = {
        {"stay", [](test::Harness&) {}, false},
        {"jump to the end", [](test::Harness& h) { QTest::keyClick(h.view(), Qt::Key_End, Qt::ControlModifier); }, true},
        {"undo", [](test::Harness& h) { QTest::keyClick(h.view(), Qt::Key_Z, Qt::ControlModifier); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh editor, so an undo or a jump in one case cannot affect the next.
        auto h = makeEditor(longDocument());
        const QString before = h->text();
        h->caretToLine(1000, false);
        h->view()->centerCursor();
        QCoreApplication::processEvents();
        // After Ctrl+V the "~~~" line sits above the caret, so the caret's block is the first line
        // of the new tilde fence body.
        QApplication::clipboard()->setText(QStringLiteral("~~~\n"));
        QTest::keyClick(h->view(), Qt::Key_V, Qt::ControlModifier);
        const QTextDocument* doc = h->view()->document();
        const int caretLine = h->view()->textCursor().blockNumber();
        // No events have run since the paste, so the 61 blocks around the caret must already have
        // been restyled synchronously.
        EXPECT_TRUE(staleBlocks(doc, caretLine - 30, caretLine + 30).isEmpty());
        EXPECT_EQ(BlockData::of(doc->findBlockByNumber(caretLine))->line.kind, LineKind::FenceBody);
        // The action runs while restyling of the rest of the document is still pending.
        c.thenBeforeEvents(*h);
        if (c.jumpToEnd) {
            // After Ctrl+End the last 31 blocks are the new view. They must be correct before the
            // event loop runs.
            const int last = doc->blockCount() - 1;
            EXPECT_TRUE(staleBlocks(doc, last - 30, last).isEmpty());
        }
        // Spins the event loop for up to 5 s until the highlighter has caught up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !h->view()->highlighter()->hasStaleBlocks(); }, 5000));
        EXPECT_TRUE(staleBlocks(doc, 0, doc->blockCount() - 1).isEmpty());
        // Ctrl+Z removes the pasted fence, so the text returns to the original. The full-document
        // check above then also proves the fence's styling was undone.
        if (std::string(c.name) == "undo") {
            EXPECT_EQ(h->text(), before);
        }
    }
}

} // namespace
} // namespace penlet::ui::editor
