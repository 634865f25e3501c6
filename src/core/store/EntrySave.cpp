#include "core/store/EntrySave.h"

#include "core/bridge/Connection.h"
#include "core/crypto/Envelope.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/store/TagText.h"

using namespace Qt::StringLiterals;

namespace penlet::store {

SealedBody sealEntryBody(const QString& markdown, QByteArrayView key, const QStringList& leadingTags)
{
    SealedBody sealed{crypto::encrypt(markdown, key), leadingTags + extractTags(markdown)};
    sealed.tags.removeDuplicates(); // the first occurrence stays
    return sealed;
}

void saveEntryBody(bridge::Connection& db, const Clock& clock, const QString& id, const QString& markdown,
                   QByteArrayView key)
{
    const SealedBody sealed = sealEntryBody(markdown, key);
    // A savepoint rather than BEGIN, so that a caller may hold a transaction of its own.
    db.run(u"SAVEPOINT save_entry_body"_s);
    try {
        updateEntryContent(db, clock, id, sealed.envelope);
        updateEntryTags(db, id, sealed.tags);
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

EntryRecord createEntryWithBody(bridge::Connection& db, const Clock& clock,
                                const std::optional<QString>& date, const QString& entryType,
                                const SealedBody& body)
{
    // One statement fails whole, so a failed insert leaves nothing; only the tag rows after it need
    // undoing. No savepoint per entry: SQLite copies every page a savepoint touches into a journal
    // of its own, which cost a bulk import more than the inserts themselves.
    EntryRecord entry = insertTagIndexedEntry(db, clock, date, entryType, body.envelope);
    try {
        addNewEntryTagRows(db, entry.id, body.tags);
    } catch (...) {
        try {
            permanentlyDeleteEntry(db, clock, entry.id); // never synced: nothing is queued
        } catch (...) {
            db.rollbackQuietly();
        }
        throw;
    }
    return entry;
}

} // namespace penlet::store
