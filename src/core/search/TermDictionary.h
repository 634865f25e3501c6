#pragma once

#include "core/search/TermTable.h"

#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

namespace penlet::search {

// The index's vocabulary: interned terms plus their ids in code-unit order, so that every term
// beginning with a prefix is one contiguous range and the sorted list doubles as a trie for the
// fuzzy walk.
class TermDictionary
{
public:
    // Adds a term, keeping the order (a binary search and one insertion for a new term).
    std::uint32_t add(QStringView term);
    // Adds a term without ordering it; call restoreOrder() after a bulk load.
    std::uint32_t addUnordered(QStringView term) { return m_table.intern(term); }
    void restoreOrder();

    std::optional<std::uint32_t> find(QStringView term) const { return m_table.find(term); }
    QStringView term(std::uint32_t id) const { return m_table.term(id); }
    std::uint32_t size() const { return m_table.size(); }

    // Positions [first, last) in sorted() of the terms that begin with `prefix` (itself included).
    std::pair<std::size_t, std::size_t> prefixRange(QStringView prefix) const;
    const std::vector<std::uint32_t>& sorted() const { return m_sorted; }

    // Appends (id, distance) for every term within `maxDistance` edits of `query` (Levenshtein over
    // UTF-16 code units). Walks the sorted terms as a trie: a shared prefix is computed once, and a
    // prefix whose every cell exceeds the bound skips all the terms below it.
    void findWithin(QStringView query, int maxDistance,
                    std::vector<std::pair<std::uint32_t, int>>& out) const;

    std::size_t memoryBytes() const
    {
        return m_table.memoryBytes() + m_sorted.capacity() * sizeof(std::uint32_t);
    }

private:
    bool less(std::uint32_t a, QStringView b) const { return term(a) < b; }

    TermTable m_table;
    std::vector<std::uint32_t> m_sorted;
};

} // namespace penlet::search
