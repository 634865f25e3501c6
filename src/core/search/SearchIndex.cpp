// Keeping the index: bulk loading, adding, replacing and removing documents.
#include "core/search/SearchIndex.h"

#include <algorithm>

namespace penlet::search {
namespace {

// The largest frequency that fits below the two field bits of a posting; higher counts are stored
// as this value.
constexpr std::uint32_t MAX_FREQUENCY = 0x3fffffffu;

// Every document shares one copy of each entry type's text.
QString sharedEntryType(const QString& type)
{
    // These are function-local statics, so documents of the two common types share the same
    // QString data, while any other type keeps its own text.
    static const QString note = QStringLiteral("note");
    static const QString journal = QStringLiteral("journal");
    if (type == note)
        return note;
    if (type == journal)
        return journal;
    return type;
}

} // namespace

// Each batch's local ids are mapped to index ids with addUnordered, the term slots are grown and
// the batch's documents are inserted. restoreOrder runs once after all batches.
SearchIndex SearchIndex::fromBatches(std::vector<AnalyzedBatch>& batches)
{
    SearchIndex index;
    std::vector<std::uint32_t> termIds;
    for (const AnalyzedBatch& batch : batches) {
        // termIds is reused from one batch to the next and resized to exactly this batch's table.
        termIds.resize(batch.terms.size());
        for (std::uint32_t local = 0; local < batch.terms.size(); ++local)
            termIds[local] = index.m_terms.addUnordered(batch.terms.term(local));
        index.ensureTermSlots();
        for (const AnalyzedDocument& document : batch.documents)
            index.insert(document, termIds);
    }
    index.m_terms.restoreOrder();
    return index;
}

// Maps the batch's local ids through add, then inserts each document; insert itself takes out any
// earlier document with the same id.
void SearchIndex::upsert(const AnalyzedBatch& batch)
{
    std::vector<std::uint32_t> termIds(batch.terms.size());
    for (std::uint32_t local = 0; local < batch.terms.size(); ++local)
        termIds[local] = m_terms.add(batch.terms.term(local));
    ensureTermSlots();
    for (const AnalyzedDocument& document : batch.documents)
        insert(document, termIds);
}

void SearchIndex::ensureTermSlots()
{
    m_postings.resize(m_terms.size());
    m_documentFrequency.resize(m_terms.size());
}

void SearchIndex::insert(const AnalyzedDocument& document, const std::vector<std::uint32_t>& termIds)
{
    // Removing first keeps one slot per id and stops document frequencies and length sums from
    // counting the old version twice.
    remove(document.id);
    std::uint32_t slot;
    // Slots freed by remove are reused before the document table grows.
    if (m_freeSlots.empty()) {
        slot = std::uint32_t(m_documents.size());
        m_documents.emplace_back();
    } else {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    }
    Document& stored = m_documents[slot];
    stored.id = document.id;
    stored.title = document.title;
    stored.entryType = sharedEntryType(document.entryType);
    stored.date = document.date;
    stored.updatedAt = document.updatedAt;
    stored.fieldLength = document.fieldLength;
    stored.terms.clear();
    stored.terms.reserve(document.terms.size());
    for (const TermOccurrence& occurrence : document.terms) {
        const std::uint32_t term = termIds[occurrence.term];
        // The field goes in bits 30–31 and the capped frequency in the bits below, so field f with
        // frequency 3 packs to f << 30 | 3.
        const Posting posting{slot, std::uint32_t(occurrence.field) << 30 |
                                        std::min(occurrence.frequency, MAX_FREQUENCY)};
        std::vector<Posting>& list = m_postings[term];
        // A bulk load appends in slot order; a reused slot goes to its place.
        if (list.empty() || list.back().document < slot) {
            list.push_back(posting);
        } else {
            // A binary search keeps the list sorted by slot, which the equal_range lookups in
            // remove and matchesOf rely on.
            const auto at =
                std::lower_bound(list.begin(), list.end(), slot,
                                 [](const Posting& p, std::uint32_t s) { return p.document < s; });
            list.insert(at, posting);
        }
        // A document counts once per field for a term, because the analyser emits one occurrence
        // per term and field.
        ++m_documentFrequency[term][std::size_t(occurrence.field)];
        stored.terms.push_back(term);
    }
    // A term that occurs in several fields is stored once, so remove visits each posting list only
    // once.
    std::sort(stored.terms.begin(), stored.terms.end());
    stored.terms.erase(std::unique(stored.terms.begin(), stored.terms.end()), stored.terms.end());
    stored.terms.shrink_to_fit();
    for (int f = 0; f < FIELD_COUNT; ++f)
        m_lengthSum[std::size_t(f)] += document.fieldLength[std::size_t(f)];
    m_slotById.insert(stored.id, slot);
    ++m_liveCount;
}

bool SearchIndex::remove(const QString& id)
{
    const auto found = m_slotById.constFind(id);
    if (found == m_slotById.cend())
        return false;
    const std::uint32_t slot = *found;
    m_slotById.erase(found);
    Document& stored = m_documents[slot];
    for (const std::uint32_t term : stored.terms) {
        std::vector<Posting>& list = m_postings[term];
        // All of this slot's postings for the term, one per field, are found together, and each
        // lowers its own field's document frequency.
        const auto [first, last] =
            std::equal_range(list.begin(), list.end(), Posting{slot, 0},
                             [](const Posting& a, const Posting& b) { return a.document < b.document; });
        for (auto it = first; it != last; ++it)
            --m_documentFrequency[term][std::size_t(fieldOf(*it))];
        list.erase(first, last);
    }
    for (int f = 0; f < FIELD_COUNT; ++f)
        m_lengthSum[std::size_t(f)] -= stored.fieldLength[std::size_t(f)];
    // Resetting the entry frees its strings and term ids; the slot holds an empty Document until
    // it is reused.
    stored = Document{};
    m_freeSlots.push_back(slot);
    --m_liveCount;
    return true;
}

// An estimate from container and string capacities; allocator overhead is not included and
// entryType text is not counted.
std::size_t SearchIndex::memoryBytes() const
{
    auto text = [](const QString& s) { return std::size_t(s.capacity()) * sizeof(char16_t); };
    std::size_t bytes = m_terms.memoryBytes() + m_postings.capacity() * sizeof(std::vector<Posting>) +
                        m_documentFrequency.capacity() * sizeof(m_documentFrequency[0]) +
                        m_documents.capacity() * sizeof(Document) +
                        m_freeSlots.capacity() * sizeof(std::uint32_t);
    for (const auto& list : m_postings)
        bytes += list.capacity() * sizeof(Posting);
    for (const Document& d : m_documents) {
        bytes += text(d.id) + text(d.title) + text(d.updatedAt) + (d.date ? text(*d.date) : 0) +
                 d.terms.capacity() * sizeof(std::uint32_t);
    }
    // QHash: a span entry and the key per node, roughly.
    bytes += std::size_t(m_slotById.size()) * (sizeof(QString) + sizeof(std::uint32_t) + 8);
    return bytes;
}

} // namespace penlet::search
