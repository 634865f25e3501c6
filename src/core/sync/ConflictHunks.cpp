/*
 * Turns a line diff of two texts into numbered blocks and rebuilds one text from a choice per
 * block. buildHunks folds each run of deleted and inserted lines between equal runs into a single
 * conflict block, and gives every equal run a context block. applyDecisions joins the context
 * lines with the chosen side of each conflict; defaultDecisions and countConflicts read the same
 * list.
 */
#include "core/sync/ConflictHunks.h"

#include "core/sync/LineDiff.h"

namespace penlet::sync {
namespace {

QStringList linesOf(const QString& text)
{
    // Empty text gives no lines rather than one empty line, and one final newline is dropped
    // before splitting, so "a\n" and "a" both give ["a"].
    if (text.isEmpty())
        return {};
    return (text.endsWith(u'\n') ? text.chopped(1) : text).split(u'\n');
}

} // namespace

HunkList buildHunks(const QString& local, const QString& remote)
{
    HunkList result;
    result.trailingNewline = local.endsWith(u'\n') || remote.endsWith(u'\n');
    int contexts = 0;
    int conflicts = 0;
    // Example: local "a\nb\nc" and remote "a\nx\nc" diff to Equal[a], Delete[b], Insert[x],
    // Equal[c]. That gives ctx0, then c0 with mine [b] and theirs [x], then ctx1.
    Hunk* open = nullptr; // the conflict hunk that the current changed run extends
    for (const DiffPart& part : diffLines(linesOf(local), linesOf(remote))) {
        if (part.op == DiffOp::Equal) {
            open = nullptr;
            if (!part.lines.isEmpty())
                result.hunks.append(
                    {Hunk::Kind::Context, QStringLiteral("ctx%1").arg(contexts++), part.lines, {}, {}});
            continue;
        }
        if (!open) {
            result.hunks.append({Hunk::Kind::Conflict, QStringLiteral("c%1").arg(conflicts++), {}, {}, {}});
            // The pointer into the list is only used while nothing else is appended; an Equal part
            // clears it before the next append, so a reallocation never leaves it dangling.
            open = &result.hunks.last();
        }
        (part.op == DiffOp::Delete ? open->mine : open->theirs).append(part.lines);
    }
    return result;
}

QString applyDecisions(const HunkList& list, const Decisions& decisions)
{
    QStringList lines;
    for (const Hunk& hunk : list.hunks) {
        if (hunk.kind == Hunk::Kind::Context) {
            lines.append(hunk.lines);
            continue;
        }
        // A block with no recorded decision keeps the local lines.
        switch (decisions.value(hunk.id, Decision::Mine)) {
        case Decision::Mine:
            lines.append(hunk.mine);
            break;
        case Decision::Theirs:
            lines.append(hunk.theirs);
            break;
        case Decision::Both:
            lines.append(hunk.mine);
            lines.append(hunk.theirs);
            break;
        }
    }
    if (lines.isEmpty())
        return list.trailingNewline ? QStringLiteral("\n") : QString();
    QString merged = lines.join(u'\n');
    if (list.trailingNewline)
        merged.append(u'\n');
    return merged;
}

Decisions defaultDecisions(const HunkList& list)
{
    Decisions decisions;
    for (const Hunk& hunk : list.hunks)
        if (hunk.kind == Hunk::Kind::Conflict)
            decisions.insert(hunk.id, Decision::Mine);
    return decisions;
}

int countConflicts(const HunkList& list)
{
    return int(std::count_if(list.hunks.cbegin(), list.hunks.cend(),
                             [](const Hunk& h) { return h.kind == Hunk::Kind::Conflict; }));
}

} // namespace penlet::sync
