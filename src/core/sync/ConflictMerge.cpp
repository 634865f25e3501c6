/*
 * Holds the conflict screen's state. adopt sets the texts and blocks and resets every decision to
 * mine; choose rebuilds the merged text from the decisions; editMerged replaces that text with
 * typed text until the next choice or rebuild.
 */
#include "core/sync/ConflictMerge.h"

namespace penlet::sync {

bool ConflictMerge::adopt(const QString& entryId, const QString& mine, const QString& theirs, HunkList hunks)
{
    const int conflicts = countConflicts(hunks);
    // Sizes are compared, not contents. The same entry re-adopted with equal-length texts and the
    // same block count keeps its decisions and any hand edit, even if characters changed.
    const bool rebuild = !m_adopted || entryId != m_entryId || conflicts != m_conflicts ||
                         mine.size() != m_mine.size() || theirs.size() != m_theirs.size();
    if (!rebuild)
        return false;
    m_adopted = true;
    m_entryId = entryId;
    m_mine = mine;
    m_theirs = theirs;
    m_hunks = std::move(hunks);
    m_conflicts = conflicts;
    m_decisions = defaultDecisions(m_hunks);
    // With all decisions set to mine, the first merged text is the local side's lines joined with
    // the shared context.
    m_merged = applyDecisions(m_hunks, m_decisions);
    m_edited = false;
    return true;
}

void ConflictMerge::choose(const QString& hunkId, Decision decision)
{
    m_decisions.insert(hunkId, decision);
    m_merged = applyDecisions(m_hunks, m_decisions);
    m_edited = false;
}

void ConflictMerge::editMerged(const QString& text)
{
    m_merged = text;
    m_edited = true;
}

QString ConflictMerge::subtitle() const
{
    if (m_conflicts == 0)
        return QStringLiteral("Both versions are identical. Save merged to clear the conflict.");
    return QStringLiteral("%1 block%2 differ. Pick how to resolve each — or edit the merged result directly.")
        .arg(m_conflicts)
        .arg(m_conflicts == 1 ? QString() : QStringLiteral("s"));
}

} // namespace penlet::sync
