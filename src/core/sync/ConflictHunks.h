#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace penlet::sync {

// One block of the resolution screen: lines both versions share ("ctx0", "ctx1", …) or a
// conflict ("c0", "c1", …) with the lines only the local version has and those only the remote has.
struct Hunk
{
    enum class Kind { Context, Conflict };
    Kind kind = Kind::Context;
    QString id;
    QStringList lines; // context hunks
    QStringList mine;  // conflict hunks
    QStringList theirs;
};

struct HunkList
{
    QList<Hunk> hunks;
    bool trailingNewline = false; // either version ends with a line break
};

enum class Decision { Mine, Theirs, Both };
using Decisions = QHash<QString, Decision>;

// Line diff of the local against the remote text; a missing final line break on either side is no
// difference.
HunkList buildHunks(const QString& local, const QString& remote);
// The merged text; a conflict hunk without a decision keeps "mine". No conflict markers are added.
QString applyDecisions(const HunkList& list, const Decisions& decisions);
Decisions defaultDecisions(const HunkList& list);
int countConflicts(const HunkList& list);

} // namespace penlet::sync
