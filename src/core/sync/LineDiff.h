#pragma once

#include <QList>
#include <QStringList>

namespace penlet::sync {

enum class DiffOp { Equal, Delete, Insert };

// A run of lines that both texts share, that only the old text has, or that only the new one has.
struct DiffPart
{
    DiffOp op;
    QStringList lines;
    bool operator==(const DiffPart&) const = default;
};

// Myers' O(ND) line diff of `before` against `after`: the parts come out in text order, a
// deletion before the insertion that replaces it. Very different texts (more than a few thousand
// changed lines) fall back to replacing the differing middle whole rather than spending
// quadratic memory.
QList<DiffPart> diffLines(const QStringList& before, const QStringList& after);

} // namespace penlet::sync
