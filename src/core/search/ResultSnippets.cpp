/*
 * Opens the local database, then runs one job that looks up each requested id, decrypts its body
 * with the shared key and reduces it to a search snippet, and hands the map back to the awaiting
 * coroutine.
 */
#include "core/search/ResultSnippets.h"

#include "core/bridge/Connection.h"
#include "core/crypto/MasterKey.h"
#include "core/search/SearchSnippet.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/LocalDb.h"

namespace penlet::search {

QCoro::Task<QHash<QString, QString>> readResultSnippets(store::LocalDb& localDb, QStringList ids, SharedKey key)
{
    auto opening = localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto reading = db.job([ids = std::move(ids), key = std::move(key)](bridge::Connection& c) {
        QHash<QString, QString> snippets;
        for (const QString& id : ids) {
            const std::optional<store::EntryRecord> entry = store::getEntryById(c, id);
            if (!entry)
                continue;
            try {
                snippets.insert(id, searchSnippet(store::readEntryContent(*entry, key->view())));
            } catch (const std::exception&) {
                // Any exception while decrypting or building the snippet is caught here, so one
                // unreadable entry still appears, with an empty snippet, and the other ids are
                // still read.
                snippets.insert(id, QString());
            }
        }
        return snippets;
    });
    QHash<QString, QString> snippets = co_await reading;
    co_return snippets;
}

} // namespace penlet::search
