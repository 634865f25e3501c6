/*
 * Builders shared by the search tests. Documents pass through one DocumentAnalyzer into a single
 * batch, and SearchIndex::fromBatches turns that batch into an index. Markdown bodies become note
 * entries with ids e1, e2 and so on through makeSearchDocument, so the tests index them the same
 * way the store's entries would be indexed.
 */
#include "SearchTestCorpus.h"

#include "core/search/DocumentAnalyzer.h"

namespace penlet::search::test {

SearchIndex indexOf(const std::vector<SearchDocument>& documents)
{
    std::vector<AnalyzedBatch> batches(1);
    DocumentAnalyzer analyzer(batches.front());
    for (const SearchDocument& document : documents)
        analyzer.add(document);
    return SearchIndex::fromBatches(batches);
}

SearchIndex indexOfBodies(const QStringList& bodies)
{
    std::vector<SearchDocument> documents;
    for (qsizetype i = 0; i < bodies.size(); ++i) {
        store::EntryRecord entry;
        entry.id = QStringLiteral("e%1").arg(i + 1);
        entry.entryType = QStringLiteral("note");
        documents.push_back(makeSearchDocument(entry, bodies.at(i)));
    }
    return indexOf(documents);
}

QStringList idsOf(const QList<SearchResult>& results)
{
    QStringList ids;
    for (const SearchResult& r : results)
        ids.append(r.id);
    return ids;
}

} // namespace penlet::search::test
