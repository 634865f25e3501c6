/*
 * Builds the search document for one decrypted entry, deriving the title and tags from the body
 * and copying the rest from the record.
 */
#include "core/search/SearchDocument.h"

#include "core/entries/EntryTitles.h"
#include "core/store/TagText.h"

namespace penlet::search {

SearchDocument makeSearchDocument(const store::EntryRecord& entry, QString body)
{
    SearchDocument document;
    document.id = entry.id;
    document.title = entries::extractNoteTitle(body);
    document.tags = store::extractTags(body).join(u' ');
    // The body is moved only at this point, because the title and tags above are read from it.
    document.content = std::move(body);
    document.entryType = entry.entryType;
    document.date = entry.date;
    document.updatedAt = entry.updatedAt;
    return document;
}

} // namespace penlet::search
