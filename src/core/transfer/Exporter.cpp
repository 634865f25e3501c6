#include "core/transfer/Exporter.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/transfer/EntrySerializer.h"
#include "core/transfer/ParallelFor.h"
#include "core/transfer/ZipWriter.h"

#include <QSet>

#include <optional>

namespace penlet::transfer {
namespace {

// Entries read, decrypted and compressed together; their plain text is let go before the next.
constexpr int READ_BATCH = 500;
constexpr qsizetype WORK_BATCH = 16;

// One entry ready for the archive: where it would go (before paths are made unique) and its
// compressed file.
struct PackedEntry
{
    QString path;
    DeflatedData file;
};

} // namespace

ExportArchive exportEntries(bridge::Connection& db, QByteArrayView key, const QDateTime& exportTime,
                            QThreadPool& pool)
{
    ExportArchive archive;
    ZipBuilder zip(exportTime);
    QSet<QString> used;
    QStringList paths;
    db.transaction([&] {
        for (int offset = 0;; offset += READ_BATCH) {
            const QList<store::EntryRecord> batch = store::getEntries(db, READ_BATCH, offset);
            QStringList ids;
            ids.reserve(batch.size());
            for (const store::EntryRecord& entry : batch)
                ids << entry.id;
            const QHash<QString, QStringList> tags = store::getTagsByEntry(db, ids);

            // Each entry is independent up to its path; paths are then made unique in list order,
            // which must stay sequential (a path never changes the file's content).
            QList<std::optional<PackedEntry>> packed(batch.size());
            std::optional<PackedEntry>* out = packed.data();
            parallelFor(pool, batch.size(), WORK_BATCH, [&](qsizetype i) {
                const store::EntryRecord& entry = batch.at(i);
                QString text;
                try {
                    text = store::readEntryContent(entry, key);
                } catch (const std::exception&) {
                    return; // left out, counted below
                }
                const SerializedEntry file = serializeEntry(entry, text, tags.value(entry.id));
                out[i] = PackedEntry{file.path, deflateMember(file.content.toUtf8())};
            });
            for (std::optional<PackedEntry>& entry : packed) {
                if (!entry) {
                    ++archive.undecryptable;
                    continue;
                }
                const QString path = uniquePath(entry->path, used);
                paths << path;
                zip.add(path, std::move(entry->file));
            }
            if (batch.size() < READ_BATCH)
                break;
        }
    });
    archive.manifest = buildManifest(paths, toIsoTimestamp(exportTime));
    zip.add(MANIFEST_NAME.toString(), deflateMember(manifestJson(archive.manifest)));
    archive.bytes = zip.finish();
    return archive;
}

} // namespace penlet::transfer
