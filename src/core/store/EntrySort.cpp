#include "core/store/EntrySort.h"

using namespace Qt::StringLiterals;

namespace penlet::store {

QString entryListOrderBy(const std::optional<EntrySort>& sort, const QString& a)
{
    // SQLite puts NULL last in descending order, so unpinned rows follow the pinned ones.
    QString order = u" ORDER BY "_s + a + u"pinned_at DESC, "_s;
    const QString dir = sort && sort->direction == u"asc" ? u"ASC"_s : u"DESC"_s;
    if (sort && sort->key == u"editTime")
        return order + a + u"updated_at "_s + dir + u", "_s + a + u"id ASC"_s;
    if (sort && sort->key == u"createTime")
        return order + a + u"created_at "_s + dir + u", "_s + a + u"id ASC"_s;
    return order + u"("_s + a + u"date IS NULL) ASC, "_s + a + u"date DESC, "_s + a + u"updated_at DESC, "_s + a
           + u"id ASC"_s;
}

} // namespace penlet::store
