#pragma once

#include "core/search/SearchDocument.h"
#include "core/search/SearchRanking.h"
#include "core/search/TermTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace penlet::search {

// One field's count of one term.
struct TermOccurrence
{
    std::uint32_t term; // id in the batch's table
    Field field;
    std::uint32_t frequency; // occurrences after lower-casing
};

// A document reduced to what the index stores: no body, only term counts.
struct AnalyzedDocument
{
    QString id;
    QString title;
    QString entryType;
    std::optional<QString> date;
    QString updatedAt;
    // Distinct tokens of each field as split, before lower-casing ("Plan plan" counts 2).
    std::array<std::uint32_t, FIELD_COUNT> fieldLength{};
    std::vector<TermOccurrence> terms;
};

// Documents analysed together (one worker's slice), their term ids local to the batch's table.
struct AnalyzedBatch
{
    TermTable terms;
    std::vector<AnalyzedDocument> documents;
};

// Tokenises documents into a batch. Keeps its scratch space between documents, so one analyser
// per worker thread is cheap; not for use from two threads at once.
class DocumentAnalyzer
{
public:
    explicit DocumentAnalyzer(AnalyzedBatch& batch) : m_batch(batch) {}

    void add(const SearchDocument& document);

private:
    void analyzeField(QStringView text, Field field, AnalyzedDocument& out);

    AnalyzedBatch& m_batch;
    std::vector<QStringView> m_tokens;
    std::vector<QStringView> m_mixedCase;   // tokens that differ from their term, this field
    std::vector<std::uint32_t> m_frequency; // per batch term, zero outside analyzeField
    std::vector<std::uint8_t> m_seenAsTerm; // per batch term: a token equal to it was seen
    std::vector<std::uint32_t> m_touched;
    QString m_scratch;
};

} // namespace penlet::search
