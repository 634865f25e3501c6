#include "core/sync/LineDiff.h"

#include <QHash>

#include <vector>

namespace penlet::sync {
namespace {

// Caps the edit count d that is searched. This also bounds memory, since the trace keeps one
// frontier vector of 2*max+3 ints for each round.
constexpr int kMaxEditDistance = 4000;

void append(QList<DiffPart>& parts, DiffOp op, const QString& line)
{
    // Merges runs: two Delete lines in a row give one Delete part with two lines.
    if (parts.isEmpty() || parts.last().op != op)
        parts.append({op, {}});
    parts.last().lines.append(line);
}

// Lines as small integers so the inner loop compares ints, not strings.
std::pair<std::vector<int>, std::vector<int>> intern(const QStringList& a, const QStringList& b)
{
    QHash<QString, int> ids;
    auto idsOf = [&](const QStringList& lines) {
        std::vector<int> out;
        out.reserve(size_t(lines.size()));
        for (const QString& line : lines) {
            auto it = ids.constFind(line);
            if (it == ids.constEnd())
                it = ids.insert(line, int(ids.size()));
            out.push_back(it.value());
        }
        return out;
    };
    auto first = idsOf(a);
    return {std::move(first), idsOf(b)};
}

// The middle of the two texts, between their common prefix and suffix.
void diffMiddle(const QStringList& a, const QStringList& b, qsizetype aBegin, qsizetype aEnd,
                qsizetype bBegin, qsizetype bEnd, QList<DiffPart>& parts)
{
    const int n = int(aEnd - aBegin);
    const int m = int(bEnd - bBegin);
    auto [x, y] = intern(a.mid(aBegin, n), b.mid(bBegin, m));
    const int max = std::min(n + m, kMaxEditDistance);
    // Diagonals k run from -max-1 to max+1, and the offset shifts them to indices of 0 or more.
    const int offset = max + 1;
    std::vector<int> v(size_t(2 * max + 3), 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= max && found < 0; ++d) {
        // Snapshot of the frontier before round d, which the walk back uses to tell which diagonal
        // led to round d.
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            // Step down (an insertion) from diagonal k+1 if it reached further, otherwise right (a
            // deletion) from k-1. A tie therefore takes the deletion.
            int px = (k == -d || (k != d && v[size_t(offset + k - 1)] < v[size_t(offset + k + 1)]))
                         ? v[size_t(offset + k + 1)]
                         : v[size_t(offset + k - 1)] + 1;
            int py = px - k;
            // Follows the run of equal lines along the diagonal.
            while (px < n && py < m && x[size_t(px)] == y[size_t(py)]) {
                ++px;
                ++py;
            }
            v[size_t(offset + k)] = px;
            if (px >= n && py >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) { // too different: replace the middle whole
        for (int i = 0; i < n; ++i)
            append(parts, DiffOp::Delete, a.at(aBegin + i));
        for (int j = 0; j < m; ++j)
            append(parts, DiffOp::Insert, b.at(bBegin + j));
        return;
    }

    // Walk the trace back from the end, collecting edits in reverse.
    struct Step
    {
        DiffOp op;
        int index;
    };
    std::vector<Step> steps;
    int px = n, py = m;
    // Repeats the forward choice from the round-d snapshot to find the diagonal and point this
    // round started from.
    for (int d = found; d > 0; --d) {
        const std::vector<int>& pv = trace[size_t(d)];
        const int k = px - py;
        const bool down = k == -d || (k != d && pv[size_t(offset + k - 1)] < pv[size_t(offset + k + 1)]);
        const int prevK = down ? k + 1 : k - 1;
        const int prevX = pv[size_t(offset + prevK)];
        const int prevY = prevX - prevK;
        while (px > prevX && py > prevY) {
            steps.push_back({DiffOp::Equal, --px});
            --py;
        }
        if (down)
            steps.push_back({DiffOp::Insert, --py});
        else
            steps.push_back({DiffOp::Delete, --px});
    }
    // Lines still left are the equal run that round 0 followed from the start.
    while (px > 0 && py > 0) {
        steps.push_back({DiffOp::Equal, --px});
        --py;
    }

    // Within a changed run, deletions come before insertions.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->op == DiffOp::Equal) {
            append(parts, DiffOp::Equal, a.at(aBegin + it->index));
            continue;
        }
        QStringList deleted, inserted;
        for (; it != steps.rend() && it->op != DiffOp::Equal; ++it) {
            if (it->op == DiffOp::Delete)
                deleted.append(a.at(aBegin + it->index));
            else
                inserted.append(b.at(bBegin + it->index));
        }
        for (const QString& line : deleted)
            append(parts, DiffOp::Delete, line);
        for (const QString& line : inserted)
            append(parts, DiffOp::Insert, line);
        if (it == steps.rend())
            break;
        // The inner loop stopped on this Equal step, which the outer ++ would otherwise skip.
        append(parts, DiffOp::Equal, a.at(aBegin + it->index));
    }
}

} // namespace

QList<DiffPart> diffLines(const QStringList& before, const QStringList& after)
{
    QList<DiffPart> parts;
    qsizetype prefix = 0;
    // For example, [a,b,c] against [a,x,c] gives a prefix of 1 and a suffix of 1, and the middle
    // gives Delete b, Insert x.
    while (prefix < before.size() && prefix < after.size() && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The bound leaves out prefix lines so none counts twice: [a,a] against [a] gives a prefix of
    // 1 and a suffix of 0.
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;

    for (qsizetype i = 0; i < prefix; ++i)
        append(parts, DiffOp::Equal, before.at(i));
    // An empty middle (n=m=0) ends at d=0 with no steps, so it adds nothing.
    diffMiddle(before, after, prefix, before.size() - suffix, prefix, after.size() - suffix, parts);
    for (qsizetype i = before.size() - suffix; i < before.size(); ++i)
        append(parts, DiffOp::Equal, before.at(i));
    return parts;
}

} // namespace penlet::sync
