/*
 * Keeps a TermTable of interned terms plus a vector of their ids sorted by UTF-16 code-unit
 * comparison, which both prefix lookup and the fuzzy walk rely on. add keeps the vector sorted one
 * insertion at a time; addUnordered leaves it stale until restoreOrder rebuilds it, so prefixRange
 * and findWithin need restoreOrder after a bulk load.
 */
#include "core/search/TermDictionary.h"

#include <algorithm>

namespace penlet::search {

std::uint32_t TermDictionary::add(QStringView term)
{
    const std::uint32_t before = m_table.size();
    const std::uint32_t id = m_table.intern(term);
    // intern hands out dense ids, so a new term gets exactly the previous size; an existing term
    // returns a smaller id and the order is left alone. Example: with 5 terms a new one gets id 5
    // and is inserted where lower_bound places it.
    if (id == before) {
        const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), term,
                                         [this](std::uint32_t a, QStringView b) { return less(a, b); });
        m_sorted.insert(at, id);
    }
    return id;
}

void TermDictionary::restoreOrder()
{
    // Rebuilt from every id rather than patched, so it works however many unordered terms were
    // added; the comparison matches less(), which the binary searches rely on.
    m_sorted.resize(m_table.size());
    for (std::uint32_t id = 0; id < m_table.size(); ++id)
        m_sorted[id] = id;
    std::sort(m_sorted.begin(), m_sorted.end(),
              [this](std::uint32_t a, std::uint32_t b) { return term(a) < term(b); });
}

std::pair<std::size_t, std::size_t> TermDictionary::prefixRange(QStringView prefix) const
{
    const auto first = std::lower_bound(m_sorted.begin(), m_sorted.end(), prefix,
                                        [this](std::uint32_t a, QStringView b) { return less(a, b); });
    // Terms with the prefix follow lower_bound contiguously, so the range ends at the first that
    // lacks it. Example: sorted [car, cart, cat] and prefix car give [0, 2).
    const auto last = std::partition_point(first, m_sorted.end(),
                                           [&](std::uint32_t id) { return term(id).startsWith(prefix); });
    return {std::size_t(first - m_sorted.begin()), std::size_t(last - m_sorted.begin())};
}

void TermDictionary::findWithin(QStringView query, int maxDistance,
                                std::vector<std::pair<std::uint32_t, int>>& out) const
{
    const auto width = std::size_t(query.size()) + 1;
    // rows[d * width + j]: distance between the first d units of the current term and query[0, j).
    std::vector<int> rows(width);
    // Row 0 is the distance from the empty term to each query prefix: j insertions.
    for (std::size_t j = 0; j < width; ++j)
        rows[j] = int(j);
    QStringView previous;
    qsizetype validDepth = 0; // rows are valid for previous[0, validDepth)
    std::size_t i = 0;
    while (i < m_sorted.size()) {
        const std::uint32_t id = m_sorted[i];
        const QStringView current = term(id);
        qsizetype depth = 0;
        // Rows already computed for the prefix shared with the previous term are reused; only rows
        // past it are recomputed.
        const qsizetype shared = std::min(validDepth, current.size());
        while (depth < shared && previous[depth] == current[depth])
            ++depth;
        bool pruned = false;
        for (; depth < current.size(); ++depth) {
            const auto d = std::size_t(depth) + 1;
            if (rows.size() < (d + 1) * width)
                rows.resize((d + 1) * width);
            const int* above = &rows[(d - 1) * width];
            int* row = &rows[d * width];
            row[0] = int(d);
            int best = row[0];
            const char16_t c = current.utf16()[depth];
            for (std::size_t j = 1; j < width; ++j) {
                const int substitute = above[j - 1] + (query.utf16()[j - 1] == c ? 0 : 1);
                row[j] = std::min({substitute, above[j] + 1, row[j - 1] + 1});
                best = std::min(best, row[j]);
            }
            if (best > maxDistance) {
                // No term below this prefix can come back within the bound.
                const QStringView prefix = current.first(depth + 1);
                // Sorting makes those terms contiguous from i; validDepth becomes depth because
                // the next term cannot share the failed prefix.
                const auto next =
                    std::partition_point(m_sorted.begin() + std::ptrdiff_t(i), m_sorted.end(),
                                         [&](std::uint32_t other) { return term(other).startsWith(prefix); });
                i = std::size_t(next - m_sorted.begin());
                previous = current;
                validDepth = depth;
                pruned = true;
                break;
            }
        }
        if (pruned)
            continue;
        // The last cell of the term's final row is its full distance. Example: query cat, bound 1,
        // term cut gives rows [1,0,1,2], [2,1,1,2], [3,2,2,1], so (id, 1) is appended.
        const int distance = rows[std::size_t(current.size()) * width + width - 1];
        if (distance <= maxDistance)
            out.emplace_back(id, distance);
        previous = current;
        validDepth = current.size();
        ++i;
    }
}

} // namespace penlet::search
