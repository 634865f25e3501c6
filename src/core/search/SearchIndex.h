#pragma once

#include "core/search/DocumentAnalyzer.h"
#include "core/search/SearchRanking.h"
#include "core/search/SearchResult.h"
#include "core/search/TermDictionary.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace penlet::search {

// The in-memory full-text index. Terms are interned ids in an ordered dictionary (prefix ranges,
// fuzzy walk); each term has one flat posting list ordered by document slot; a document keeps the
// ids of its terms so it can be taken out again. Queries combine terms with AND and rank by BM25+
// per field (SearchRanking.h). Not thread-safe: one thread owns an index; building one elsewhere
// and handing it over is fine.
class SearchIndex
{
public:
    // One pass over analysed slices; the dictionary is ordered once at the end.
    static SearchIndex fromBatches(std::vector<AnalyzedBatch>& batches);

    // Adds each document of the batch, replacing an earlier document with the same id.
    void upsert(const AnalyzedBatch& batch);
    // False when the id was not indexed.
    bool remove(const QString& id);

    bool contains(const QString& id) const { return m_slotById.contains(id); }
    qsizetype documentCount() const { return m_liveCount; }
    std::uint32_t termCount() const { return m_terms.size(); }

    // Documents holding every term of `text` (exactly, by prefix or within the edit bound), best
    // first, at most `limit`. Blank text, or text without a token, finds nothing.
    QList<SearchResult> query(QStringView text, int limit = DEFAULT_RESULT_LIMIT) const;

    // What the index's own containers hold (strings included), for the benchmark's figures.
    std::size_t memoryBytes() const;

private:
    struct Posting
    {
        std::uint32_t document;
        std::uint32_t fieldAndFrequency; // field in the top two bits, frequency below
    };
    struct Document
    {
        QString id;
        QString title;
        QString entryType;
        std::optional<QString> date;
        QString updatedAt;
        std::array<std::uint32_t, FIELD_COUNT> fieldLength{};
        std::vector<std::uint32_t> terms; // distinct term ids, for removal
    };
    // An index term a query term reaches, and how much it counts.
    struct Reach
    {
        std::uint32_t term;
        double weight;
    };

    static Field fieldOf(Posting p) { return Field(p.fieldAndFrequency >> 30); }
    static std::uint32_t frequencyOf(Posting p) { return p.fieldAndFrequency & 0x3fffffffu; }

    void ensureTermSlots();
    void insert(const AnalyzedDocument& document, const std::vector<std::uint32_t>& termIds);
    std::vector<Reach> reach(QStringView queryTerm) const;
    QList<MatchedTerm> matchesOf(std::uint32_t slot, const std::vector<std::vector<Reach>>& reached) const;

    TermDictionary m_terms;
    std::vector<std::vector<Posting>> m_postings;                            // per term
    std::vector<std::array<std::uint32_t, FIELD_COUNT>> m_documentFrequency; // per term and field
    std::vector<Document> m_documents;                                       // per slot
    std::vector<std::uint32_t> m_freeSlots;
    QHash<QString, std::uint32_t> m_slotById;
    std::array<std::uint64_t, FIELD_COUNT> m_lengthSum{};
    std::uint32_t m_liveCount = 0;
};

} // namespace penlet::search
