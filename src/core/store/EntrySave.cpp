#include "core/store/EntrySave.h"

#include "core/bridge/Connection.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/store/TagText.h"

using namespace Qt::StringLiterals;

namespace penlet::store {

void saveEntryBody(bridge::Connection& db, const Clock& clock, const QString& id, const QString& markdown,
                   QByteArrayView key)
{
    // A savepoint rather than BEGIN, so that a caller may hold a transaction of its own (a new
    // entry created and filled at once).
    db.run(u"SAVEPOINT save_entry_body"_s);
    try {
        updateEntryContent(db, clock, id, markdown, key);
        updateEntryTags(db, id, extractTags(markdown));
    } catch (...) {
        try {
            db.run(u"ROLLBACK TO save_entry_body"_s);
            db.run(u"RELEASE save_entry_body"_s);
        } catch (...) {
            // The original failure is the one worth reporting.
        }
        throw;
    }
    db.run(u"RELEASE save_entry_body"_s);
}

} // namespace penlet::store
