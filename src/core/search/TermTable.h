#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace penlet::search {

// Interned terms: each distinct text gets a dense id (0, 1, 2, … in order of arrival) and is kept
// once, in one flat buffer of UTF-16 code units. Looking a text up hashes it once and compares
// against the buffer, so no per-term string objects exist.
class TermTable
{
public:
    TermTable();

    // The id of `term`, adding it when new.
    std::uint32_t intern(QStringView term);
    std::optional<std::uint32_t> find(QStringView term) const;

    QStringView term(std::uint32_t id) const
    {
        return QStringView(m_chars.data() + m_starts[id], qsizetype(m_starts[id + 1] - m_starts[id]));
    }
    std::uint32_t size() const { return std::uint32_t(m_starts.size() - 1); }

    std::size_t memoryBytes() const;

private:
    static std::size_t hashOf(QStringView term);
    void grow();

    std::vector<char16_t> m_chars;
    std::vector<std::uint32_t> m_starts; // term i is m_chars[m_starts[i], m_starts[i + 1])
    std::vector<std::uint32_t> m_hashes; // per id, so growing never re-reads the text
    std::vector<std::uint32_t> m_slots;  // open addressing: id + 1, 0 for an empty slot
};

} // namespace penlet::search
