#pragma once

#include <QString>

#include <optional>

namespace penlet::store {

// The caller's list sort: key "editTime" or "createTime", direction "asc" (anything else is
// descending). Any other key, or no sort, gives the default journal-style order.
struct EntrySort
{
    QString key;
    QString direction;
};

// " ORDER BY …" for the list queries: pins first, then the chosen sort. `alias` qualifies the
// columns ("e." or empty).
QString entryListOrderBy(const std::optional<EntrySort>& sort, const QString& alias = {});

} // namespace penlet::store
