#include "core/transfer/Exporter.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntryVersions.h"
#include "core/store/TagIndex.h"
#include "core/transfer/EntrySerializer.h"
#include "core/transfer/ParallelFor.h"
#include "core/transfer/ZipWriter.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace penlet::transfer {
namespace {

// Entries read, decrypted and compressed together; their plain text is let go before the next.
constexpr qsizetype READ_BATCH = 500;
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
        // The order is read once without bodies (sorting every body again per batch cost more
        // than the whole export); each batch then reads its rows by id.
        const QStringList order = store::getEntryIds(db);
        for (qsizetype start = 0; start < order.size(); start += READ_BATCH) {
            const QStringList ids = order.mid(start, READ_BATCH);
            QList<store::EntryRecord> batch = store::getLiveEntriesByIds(db, ids);
            QHash<QString, qsizetype> position;
            for (qsizetype i = 0; i < ids.size(); ++i)
                position.insert(ids.at(i), i);
            std::sort(batch.begin(), batch.end(), [&](const store::EntryRecord& a, const store::EntryRecord& b) {
                return position.value(a.id) < position.value(b.id);
            });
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
        }
    });
    archive.manifest = buildManifest(paths, toIsoTimestamp(exportTime));
    zip.add(MANIFEST_NAME.toString(), deflateMember(manifestJson(archive.manifest)));
    archive.bytes = zip.finish();
    return archive;
}

} // namespace penlet::transfer
