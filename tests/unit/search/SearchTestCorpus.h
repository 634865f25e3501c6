#pragma once

#include "support/QtPrinters.h"

#include "core/search/SearchDocument.h"
#include "core/search/SearchIndex.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace penlet::search::test {

// An index over documents given field by field (id, title, content, tags).
SearchIndex indexOf(const std::vector<SearchDocument>& documents);
// An index over Markdown bodies, as the store would hand them over: ids "e1", "e2", …
SearchIndex indexOfBodies(const QStringList& bodies);

QStringList idsOf(const QList<SearchResult>& results);

} // namespace penlet::search::test
