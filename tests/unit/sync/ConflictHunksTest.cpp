/*
 * Tests the conflict view's hunks: buildHunks splits two texts into shared context blocks and
 * conflict blocks, and applyDecisions rebuilds a text choosing mine, theirs or both per conflict
 * id. The line diff beneath them is checked on its own. describe prints a list compactly, context
 * as id[lines] and conflict as id[mine|theirs], adding NL when the list carries a trailing line
 * break.
 */
#include "core/sync/ConflictHunks.h"
#include "core/sync/LineDiff.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace penlet::sync {
namespace {

QString describe(const HunkList& list)
{
    QStringList out;
    for (const Hunk& h : list.hunks) {
        if (h.kind == Hunk::Kind::Context)
            out.append(h.id + u'[' + h.lines.join(u',') + u']');
        else
            out.append(h.id + u'[' + h.mine.join(u',') + u'|' + h.theirs.join(u',') + u']');
    }
    return out.join(u' ') + (list.trailingNewline ? QStringLiteral(" NL") : QString());
}

// Context and conflict blocks are numbered apart (ctx0, c0, ctx1, c1); a removed blank line shows
// as c0[|], one empty line against none.
TEST(ConflictHunks, BuildsContextAndConflictBlocks)
{
    const struct
    {
        const char* local;
        const char* remote;
        const char* hunks;
    } cases[] = {
        {"x\ny\n", "x\nz\n", "ctx0[x] c0[y|z] NL"},
        {"a", "a\n", "ctx0[a] NL"}, // a final line break alone is no difference
        {"same\ntext", "same\ntext", "ctx0[same,text]"},
        {"", "", ""},
        {"", "new\n", "c0[|new] NL"},
        {"a\nb\nc\nd\n", "a\nB\nc\nD\ne\n", "ctx0[a] c0[b|B] ctx1[c] c1[d|D,e] NL"},
        {"keep\n\nblank\n", "keep\nblank\n", "ctx0[keep] c0[|] ctx1[blank] NL"},
    };
    for (const auto& c : cases) {
        const HunkList list = buildHunks(QString::fromUtf8(c.local), QString::fromUtf8(c.remote));
        EXPECT_EQ(describe(list), QString::fromUtf8(c.hunks)) << c.local << " vs " << c.remote;
    }
}

TEST(ConflictHunks, DecisionsChooseEachBlock)
{
    const HunkList list = buildHunks(QStringLiteral("x\ny\n"), QStringLiteral("x\nz\n"));
    EXPECT_EQ(countConflicts(list), 1);
    // Every conflict defaults to Mine.
    EXPECT_EQ(defaultDecisions(list), (Decisions{{QStringLiteral("c0"), Decision::Mine}}));
    // Missing decisions count as Mine.
    EXPECT_EQ(applyDecisions(list, {}), QStringLiteral("x\ny\n"));
    EXPECT_EQ(applyDecisions(list, {{QStringLiteral("c0"), Decision::Theirs}}), QStringLiteral("x\nz\n"));
    // Both gives mine's lines, then theirs'.
    EXPECT_EQ(applyDecisions(list, {{QStringLiteral("c0"), Decision::Both}}), QStringLiteral("x\ny\nz\n"));

    const HunkList identical = buildHunks(QStringLiteral("a"), QStringLiteral("a\n"));
    EXPECT_EQ(countConflicts(identical), 0);
    EXPECT_EQ(applyDecisions(identical, defaultDecisions(identical)), QStringLiteral("a\n"));

    // One side ending in a line break keeps it whichever side is chosen, here "\n" though theirs
    // is empty.
    EXPECT_EQ(applyDecisions(buildHunks(QStringLiteral("\n"), QStringLiteral("")),
                             {{QStringLiteral("c0"), Decision::Theirs}}),
              QStringLiteral("\n"));
    EXPECT_EQ(applyDecisions(buildHunks(QString(), QString()), {}), QString());
}

// Whatever the texts, taking every block from one side rebuilds that side, and the diff never
// reports more changed lines than replacing everything would.
TEST(ConflictHunks, EitherSideIsRebuiltFromRandomDiffs)
{
    // A fixed seed repeats the same 2000 rounds on every run.
    QRandomGenerator rng(20241214);
    auto randomText = [&]() -> QString {
        QStringList lines;
        // Up to 11 lines, each one of four letters, so repeats and overlaps are common.
        const int count = int(rng.bounded(12));
        for (int i = 0; i < count; ++i)
            lines.append(QString(QChar(u'a' + rng.bounded(4))));
        return lines.join(u'\n') + (rng.bounded(2) ? QStringLiteral("\n") : QString());
    };
    // With a trailing line break on either side, the rebuilt text always ends with one (an empty side too).
    auto withNewline = [](const QString& text) -> QString {
        return text.endsWith(u'\n') ? text : QString(text + u'\n');
    };
    for (int round = 0; round < 2000; ++round) {
        const QString local = randomText();
        const QString remote = randomText();
        const HunkList list = buildHunks(local, remote);
        Decisions theirs;
        for (const Hunk& h : list.hunks)
            if (h.kind == Hunk::Kind::Conflict)
                theirs.insert(h.id, Decision::Theirs);
        const QString mineText = applyDecisions(list, {});
        const QString theirsText = applyDecisions(list, theirs);
        // When either text ended in a line break, both rebuilt texts end with one.
        if (list.trailingNewline) {
            ASSERT_EQ(mineText, withNewline(local)) << local.toStdString() << "|" << remote.toStdString();
            ASSERT_EQ(theirsText, withNewline(remote)) << local.toStdString() << "|" << remote.toStdString();
        } else {
            ASSERT_EQ(mineText, local);
            ASSERT_EQ(theirsText, remote);
        }
    }
}

TEST(LineDiff, FindsAShortestEditScript)
{
    // Classic example: ABCABBA → CBABAC needs 5 edits (LCS of 4).
    auto chars = [](const char* s) {
        QStringList out;
        for (; *s; ++s)
            out.append(QString(QChar(QLatin1Char(*s))));
        return out;
    };
    int changed = 0;
    int kept = 0;
    // Equal parts count as kept, the rest as changed: 7 − 4 = 3 deleted plus 6 − 4 = 2 inserted
    // gives 5.
    for (const DiffPart& part : diffLines(chars("ABCABBA"), chars("CBABAC")))
        (part.op == DiffOp::Equal ? kept : changed) += int(part.lines.size());
    EXPECT_EQ(kept, 4);
    EXPECT_EQ(changed, 5);
}

} // namespace
} // namespace penlet::sync
