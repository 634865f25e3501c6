/*
 * Stores terms in one char16_t buffer with offsets in m_starts, which begins with 0 so size() is
 * one less than its length, and finds them through a linear-probing table of id + 1 entries. The
 * slot count starts at 64 and only doubles, so it stays a power of two and hash & mask picks a
 * slot.
 */
#include "core/search/TermTable.h"

#include <QHashFunctions>

namespace penlet::search {

TermTable::TermTable() : m_starts{0}, m_slots(64, 0) {}

std::size_t TermTable::hashOf(QStringView term)
{
    return qHash(term, 0);
}

std::optional<std::uint32_t> TermTable::find(QStringView term) const
{
    const std::size_t mask = m_slots.size() - 1;
    const auto hash = std::uint32_t(hashOf(term));
    // The load never exceeds half, so an empty slot always ends the probe.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_slots[slot];
        if (entry == 0)
            return std::nullopt;
        const std::uint32_t id = entry - 1;
        if (m_hashes[id] == hash && this->term(id) == term)
            return id;
    }
}

std::uint32_t TermTable::intern(QStringView term)
{
    const std::size_t mask = m_slots.size() - 1;
    const auto hash = std::uint32_t(hashOf(term));
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = m_slots[slot];
        if (entry == 0)
            break;
        const std::uint32_t id = entry - 1;
        if (m_hashes[id] == hash && this->term(id) == term)
            return id;
    }
    // The probe above stopped on the empty slot the new id takes.
    const std::uint32_t id = size();
    m_chars.insert(m_chars.end(), term.utf16(), term.utf16() + term.size());
    m_starts.push_back(std::uint32_t(m_chars.size()));
    m_hashes.push_back(hash);
    m_slots[slot] = id + 1;
    // Kept at most half full, so probe runs stay short.
    if (std::size_t(size()) * 2 > m_slots.size())
        grow();
    return id;
}

void TermTable::grow()
{
    std::vector<std::uint32_t> slots(m_slots.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < size(); ++id) {
        // Reinserted from the stored hashes in id order; the text is not read.
        std::size_t slot = m_hashes[id] & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = id + 1;
    }
    m_slots.swap(slots);
}

std::size_t TermTable::memoryBytes() const
{
    return m_chars.capacity() * sizeof(char16_t) + m_starts.capacity() * sizeof(std::uint32_t) +
           m_hashes.capacity() * sizeof(std::uint32_t) + m_slots.capacity() * sizeof(std::uint32_t);
}

} // namespace penlet::search
