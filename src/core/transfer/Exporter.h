#pragma once

#include "core/store/EntryRecord.h"
#include "core/transfer/Manifest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>

class QThreadPool;

namespace penlet::bridge {
class Connection;
}

namespace penlet::transfer {

// What the export reads from the store in one go.
struct ExportSource
{
    QList<store::EntryRecord> entries; // every live entry, in the default list order
    QHash<QString, QStringList> tags;  // entry id → its tags
};

struct ExportArchive
{
    QByteArray bytes;
    Manifest manifest;
    // Entries left out because their body could not be decrypted; the caller tells the user, a
    // backup that silently lacks entries being worse than none.
    int undecryptable = 0;
};

// Reads every live entry (no cap: a backup must hold them all) and their tags. Runs on the
// database thread.
ExportSource readExportSource(bridge::Connection& db);

// Decrypts, serialises and packs the entries (member order = list order, then the manifest),
// stamped with `exportTime`. Members are compressed in parallel on `pool`. Throws penlet::Error
// when packing fails.
ExportArchive buildExportZip(const ExportSource& source, QByteArrayView key, const QDateTime& exportTime,
                             QThreadPool& pool);

} // namespace penlet::transfer
