/*
 * Computes the edit distance with one rolling row, only over the band |i - j| ≤ maxDistance, and
 * stops as soon as a whole row is over the bound.
 */
#include "core/search/Levenshtein.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace penlet::search {

int boundedLevenshtein(QStringView a, QStringView b, int maxDistance)
{
    const int over = maxDistance + 1;
    const auto n = int(a.size());
    const auto m = int(b.size());
    // A length difference above the bound already needs that many insertions or deletions, so no
    // table is built.
    if (maxDistance < 0 || std::abs(n - m) > maxDistance)
        return over;
    // row[j] holds the distance between a[0, i) and b[0, j); cells outside the band hold `over`.
    std::vector<int> row(size_t(m) + 1, over);
    for (int j = 0; j <= std::min(m, maxDistance); ++j)
        row[size_t(j)] = j;
    for (int i = 1; i <= n; ++i) {
        const int from = std::max(1, i - maxDistance);
        const int to = std::min(m, i + maxDistance);
        int diagonal = row[size_t(from - 1)];
        // The column-0 cell holds i only while it lies inside the band; after that, the band's
        // left edge is set to `over`.
        row[size_t(from - 1)] = from == 1 && i <= maxDistance ? i : over;
        int best = row[size_t(from - 1)];
        for (int j = from; j <= to; ++j) {
            const int above = row[size_t(j)];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            const int cell = std::min({diagonal + cost, above + 1, row[size_t(j - 1)] + 1, over});
            diagonal = above;
            row[size_t(j)] = cell;
            best = std::min(best, cell);
        }
        if (to < m)
            row[size_t(to + 1)] = over;
        if (best > maxDistance)
            return over;
    }
    return std::min(row[size_t(m)], over);
}

} // namespace penlet::search
