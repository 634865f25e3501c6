#pragma once

#include "core/transfer/Manifest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

class QThreadPool;

namespace penlet::bridge {
class Connection;
}

namespace penlet::transfer {

struct ExportArchive
{
    QByteArray bytes;
    Manifest manifest;
    // Entries left out because their body could not be decrypted; the caller tells the user, a
    // backup that silently lacks entries being worse than none.
    int undecryptable = 0;
};

// Exports every live entry (no cap: a backup must hold them all) in the default list order, then
// the manifest, stamped with `exportTime`. Entries are read a batch at a time inside one read
// transaction (one consistent list); each batch is decrypted, serialised and compressed on `pool`
// and only its compressed members are kept, so memory stays near the archive's size. Runs on the
// database thread. Throws penlet::Error when reading or packing fails.
ExportArchive exportEntries(bridge::Connection& db, QByteArrayView key, const QDateTime& exportTime,
                            QThreadPool& pool);

} // namespace penlet::transfer
