/*
 * Builds, once per process, a migrated database of the corpus entries encrypted with a fixed key
 * and tag-indexed, then exports it into an in-memory archive. exportedLibrary() does the whole
 * build on its first call and returns the same object afterwards; the key is kept beside the
 * archive so an import can be given the key the library was encrypted with.
 */
#pragma once

// The benchmark library stored as the app stores it (encrypted bodies, tags indexed) and its export
// archive, made once per process. Shared by the transfer benchmarks.
#include "BenchCorpus.h"
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Ids.h"
#include "core/crypto/Envelope.h"
#include "core/store/Migrations.h"
#include "core/store/TagIndex.h"
#include "core/transfer/Exporter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

namespace penlet::bench {

struct ExportedLibrary
{
    QTemporaryDir dir;
    std::unique_ptr<bridge::Connection> db;
    QByteArray key = QByteArray(32, '\x42');
    ManualClock clock;
    QByteArray archive;
};

// PENLET_BENCH_ARCHIVE_OUT=FILE also writes the archive there (for jszip-baseline/).
inline ExportedLibrary& exportedLibrary()
{
    static ExportedLibrary* library = [] {
        auto* made = new ExportedLibrary;
        made->db = bridge::Connection::open(made->dir.filePath(QStringLiteral("penlet.db")));
        store::runMigrations(*made->db);
        // Entries come from the corpus script or from the file named by PENLET_BENCH_CORPUS; an
        // entry without a date string is stored with a NULL date.
        const QList<CorpusEntry> entries = corpusEntries(QStringLiteral(PENLET_CORPUS_SCRIPT));
        made->db->transaction([&] {
            for (int i = 0; i < entries.size(); ++i) {
                const CorpusEntry& entry = entries[i];
                const auto body = crypto::encrypt(entry.body, made->key);
                // Each row's timestamps are one second after the previous row's.
                const QString t = toIsoTimestamp(made->clock.now().addSecs(i));
                made->db->run(
                    QStringLiteral("INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, "
                                   "created_at, updated_at, sync_status) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                   "'synced')"),
                    {newEntryId(), entry.date ? QVariant(*entry.date) : QVariant(), entry.type,
                     body.ciphertext, body.nonce, t, t});
            }
        });
        store::indexDirtyEntryTags(*made->db, made->key);
        // Exported on the global thread pool at the manual clock's time; only the archive bytes
        // are kept.
        made->archive =
            transfer::exportEntries(*made->db, made->key, made->clock.now(), *QThreadPool::globalInstance())
                .bytes;
        if (const QString out = qEnvironmentVariable("PENLET_BENCH_ARCHIVE_OUT"); !out.isEmpty()) {
            QFile file(out);
            // A failed open or a short write stops the process rather than leaving a partial file.
            if (!file.open(QIODevice::WriteOnly) || file.write(made->archive) != made->archive.size())
                qFatal("cannot write %s", qPrintable(out));
        }
        return made;
    }();
    return *library;
}

} // namespace penlet::bench
