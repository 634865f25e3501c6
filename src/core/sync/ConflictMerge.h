#pragma once

#include "core/sync/ConflictHunks.h"

#include <QString>

namespace penlet::sync {

// The state behind the resolution screen: the two texts, their blocks, a decision per block and
// the merged text, which the user may also edit by hand.
class ConflictMerge
{
public:
    // Takes the entry's two texts (with `hunks` already built from them). The blocks, decisions and
    // merged text start over, dropping hand edits, only when the entry, the number of differing
    // blocks or the length of either text changed; answers whether they did.
    bool adopt(const QString& entryId, const QString& mine, const QString& theirs, HunkList hunks);

    const QString& entryId() const { return m_entryId; }
    const QString& mine() const { return m_mine; }
    const QString& theirs() const { return m_theirs; }
    const HunkList& hunks() const { return m_hunks; }
    int conflictCount() const { return m_conflicts; }
    Decision decision(const QString& hunkId) const { return m_decisions.value(hunkId, Decision::Mine); }
    const QString& merged() const { return m_merged; }
    bool editedByHand() const { return m_edited; }

    // Records the choice for one block and rebuilds the merged text from all decisions; hand edits
    // are gone afterwards (the screen asks first).
    void choose(const QString& hunkId, Decision decision);
    // The merged field's text after the user typed in it.
    void editMerged(const QString& text);

    // "Both versions are identical. …" or "{n} block{s} differ. …".
    QString subtitle() const;

private:
    QString m_entryId;
    QString m_mine;
    QString m_theirs;
    HunkList m_hunks;
    int m_conflicts = 0;
    Decisions m_decisions;
    QString m_merged;
    bool m_edited = false;
    bool m_adopted = false;
};

} // namespace penlet::sync
