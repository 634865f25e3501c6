/*
 * Adds documents to the batch. Each of the three fields is split into tokens, each token becomes a
 * lower-cased term interned in the batch's table, and counts are kept per term. Arrays indexed by
 * term id are reused across fields, and m_touched lists the ids used in one field so that only
 * those are emitted and reset to zero.
 */
#include "core/search/DocumentAnalyzer.h"

#include "core/search/Tokenizer.h"

#include <algorithm>

namespace penlet::search {

void DocumentAnalyzer::add(const SearchDocument& document)
{
    AnalyzedDocument out;
    out.id = document.id;
    out.title = document.title;
    out.entryType = document.entryType;
    out.date = document.date;
    out.updatedAt = document.updatedAt;
    analyzeField(document.title, Field::Title, out);
    analyzeField(document.content, Field::Content, out);
    analyzeField(document.tags, Field::Tags, out);
    m_batch.documents.push_back(std::move(out));
}

void DocumentAnalyzer::analyzeField(QStringView text, Field field, AnalyzedDocument& out)
{
    m_tokens.clear();
    m_mixedCase.clear();
    splitTokens(text, m_tokens);
    for (QStringView token : m_tokens) {
        const QStringView term = termView(token, m_scratch);
        const std::uint32_t id = m_batch.terms.intern(term);
        // Batch ids grow as new terms are interned, so the per-id arrays grow to match, and new
        // slots start at zero.
        if (id >= m_frequency.size()) {
            m_frequency.resize(std::size_t(id) + 1, 0);
            m_seenAsTerm.resize(std::size_t(id) + 1, 0);
        }
        if (m_frequency[id]++ == 0)
            m_touched.push_back(id);
        // Distinct tokens are counted as written: a token equal to its term is known by the
        // term's id; the few that differ (capitals, say) are compared as text below.
        if (term.utf16() == token.utf16())
            m_seenAsTerm[id] = 1;
        else
            m_mixedCase.push_back(token);
    }
    std::sort(m_mixedCase.begin(), m_mixedCase.end());
    // The distinct mixed-case tokens are counted first, then each distinct term seen in its own
    // spelling adds one, so "Plan plan" gives 1 + 1 = 2.
    std::uint32_t length =
        std::uint32_t(std::unique(m_mixedCase.begin(), m_mixedCase.end()) - m_mixedCase.begin());
    for (const std::uint32_t id : m_touched) {
        length += m_seenAsTerm[id];
        out.terms.push_back({id, field, m_frequency[id]});
        m_frequency[id] = 0;
        m_seenAsTerm[id] = 0;
    }
    m_touched.clear();
    out.fieldLength[std::size_t(field)] = length;
}

} // namespace penlet::search
