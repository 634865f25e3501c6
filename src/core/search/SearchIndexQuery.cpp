// Answering a query: which index terms each query term reaches, AND across query terms, BM25+.
#include "core/search/SearchIndex.h"

#include "core/search/Tokenizer.h"

#include <algorithm>

namespace penlet::search {

// Collects every live index term that a query term reaches: the exact term at weight 1, every
// other term it prefixes at prefixWeight, and terms within the edit bound that it does not prefix
// at fuzzyWeight. A term with an empty posting list is skipped, because remove leaves its terms in
// the dictionary.
std::vector<SearchIndex::Reach> SearchIndex::reach(QStringView queryTerm) const
{
    std::vector<Reach> reached;
    const auto live = [this](std::uint32_t term) { return !m_postings[term].empty(); };
    const auto exact = m_terms.find(queryTerm);
    if (exact && live(*exact))
        reached.push_back({*exact, 1.0});
    const auto [first, last] = m_terms.prefixRange(queryTerm);
    for (std::size_t at = first; at < last; ++at) {
        const std::uint32_t term = m_terms.sorted()[at];
        // `term != exact` compares against the optional, so when there is no exact match no prefix
        // term is left out.
        if (term != exact && live(term))
            reached.push_back({term, prefixWeight(m_terms.term(term).size(), queryTerm.size())});
    }
    // Fuzzy matching is tried only when maxEditDistance allows at least one edit for a query term
    // of this length.
    const int bound = maxEditDistance(queryTerm.size());
    if (bound > 0) {
        std::vector<std::pair<std::uint32_t, int>> near;
        m_terms.findWithin(queryTerm, bound, near);
        for (const auto& [term, distance] : near) {
            // The exact term and those reached by prefix already count, once.
            if (live(term) && !m_terms.term(term).startsWith(queryTerm))
                reached.push_back({term, fuzzyWeight(m_terms.term(term).size(), distance)});
        }
    }
    return reached;
}

QList<SearchResult> SearchIndex::query(QStringView text, int limit) const
{
    // Returning early when there are no live documents also avoids dividing by zero in the average
    // field lengths below.
    if (limit <= 0 || m_liveCount == 0)
        return {};
    std::vector<QStringView> tokens;
    splitTokens(text, tokens);
    if (tokens.empty())
        return {};
    std::vector<std::vector<Reach>> reached;
    reached.reserve(tokens.size());
    for (const QStringView token : tokens) {
        // Each token is reduced to its term before it is looked up in the dictionary.
        reached.push_back(reach(termOf(token)));
        if (reached.back().empty())
            return {}; // AND: one term that reaches nothing leaves nothing
    }

    const double total = m_liveCount;
    std::array<double, FIELD_COUNT> average{};
    for (std::size_t f = 0; f < average.size(); ++f)
        average[f] = double(m_lengthSum[f]) / total;
    std::vector<double> score(m_documents.size(), 0.0);
    // How many query terms, in order, a slot has matched; a slot that missed one drops out.
    std::vector<std::uint32_t> matched(m_documents.size(), 0);
    for (std::uint32_t position = 0; position < reached.size(); ++position) {
        for (const Reach& r : reached[position]) {
            std::array<double, FIELD_COUNT> factor{};
            for (std::size_t f = 0; f < factor.size(); ++f)
                factor[f] = r.weight * FIELD_BOOST[f] *
                            inverseDocumentFrequency(total, m_documentFrequency[r.term][f]);
            // The count check makes this an AND: a slot scores for query position p only if it
            // matched every earlier position. Further reaches at the same position still add score
            // while the count stays p+1. A slot that missed the first query term stays at 0 and is
            // skipped for the second. Each posting covers one field, so a term found in both title
            // and content adds the score of both fields.
            for (const Posting p : m_postings[r.term]) {
                std::uint32_t& count = matched[p.document];
                if (count == position)
                    count = position + 1;
                else if (count != position + 1)
                    continue;
                const auto f = std::size_t(fieldOf(p));
                score[p.document] +=
                    factor[f] *
                    termSaturation(frequencyOf(p), m_documents[p.document].fieldLength[f], average[f]);
            }
        }
    }

    std::vector<std::uint32_t> hits;
    // Only slots whose count reached the number of query terms matched all of them; free slots
    // stay at 0.
    for (std::uint32_t slot = 0; slot < matched.size(); ++slot) {
        if (matched[slot] == reached.size())
            hits.push_back(slot);
    }
    const auto shown = std::min<std::size_t>(hits.size(), std::size_t(limit));
    // Equal scores fall back to the id, so the order never depends on slots.
    std::partial_sort(hits.begin(), hits.begin() + std::ptrdiff_t(shown), hits.end(),
                      [&](std::uint32_t a, std::uint32_t b) {
                          if (score[a] != score[b])
                              return score[a] > score[b];
                          return m_documents[a].id < m_documents[b].id;
                      });
    QList<SearchResult> results;
    results.reserve(qsizetype(shown));
    for (std::size_t i = 0; i < shown; ++i) {
        const std::uint32_t slot = hits[i];
        const Document& d = m_documents[slot];
        SearchResult result;
        result.id = d.id;
        result.title = d.title;
        // A document stored with an empty type is reported as a note.
        result.entryType = d.entryType.isEmpty() ? QStringLiteral("note") : d.entryType;
        result.date = d.date;
        result.updatedAt = d.updatedAt;
        result.score = score[slot];
        // firstTerm is the first reached index term, in query order, that this document actually
        // holds.
        result.match = matchesOf(slot, reached);
        if (!result.match.isEmpty())
            result.firstTerm = result.match.first().term;
        results.append(std::move(result));
    }
    return results;
}

// Lists each reached index term that this slot's postings hold, once and in query order, with the
// names of the fields it occurs in; a term reached by several query terms is reported only once.
QList<MatchedTerm> SearchIndex::matchesOf(std::uint32_t slot,
                                          const std::vector<std::vector<Reach>>& reached) const
{
    QList<MatchedTerm> matches;
    std::vector<std::uint32_t> seen;
    for (const auto& terms : reached) {
        for (const Reach& r : terms) {
            if (std::find(seen.begin(), seen.end(), r.term) != seen.end())
                continue;
            seen.push_back(r.term);
            const std::vector<Posting>& list = m_postings[r.term];
            const auto [first, last] =
                std::equal_range(list.begin(), list.end(), Posting{slot, 0},
                                 [](const Posting& a, const Posting& b) { return a.document < b.document; });
            if (first == last)
                continue;
            std::array<bool, FIELD_COUNT> in{};
            for (auto it = first; it != last; ++it)
                in[std::size_t(fieldOf(*it))] = true;
            MatchedTerm match{m_terms.term(r.term).toString(), {}};
            for (std::size_t f = 0; f < in.size(); ++f) {
                if (in[f])
                    match.fields.append(fieldName(Field(f)).toString());
            }
            matches.append(std::move(match));
        }
    }
    return matches;
}

} // namespace penlet::search
