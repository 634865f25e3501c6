#pragma once

#include "core/search/EntryAnalysis.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

namespace penlet::store {
class LocalDb;
}

namespace penlet::search {

// The snippets of a few shown results, read and decrypted in one database job: id → the
// searchSnippet of its body. An entry that no longer exists is left out; one that cannot be
// decrypted gives an empty snippet. Throws the store's error when the database cannot be read.
QCoro::Task<QHash<QString, QString>> readResultSnippets(store::LocalDb& localDb, QStringList ids, SharedKey key);

} // namespace penlet::search
