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

#include <limits>
#include <optional>

namespace penlet::transfer {
namespace {

constexpr qsizetype SERIALISE_BATCH = 64;

} // namespace

ExportSource readExportSource(bridge::Connection& db)
{
    ExportSource source;
    source.entries = store::getEntries(db, std::numeric_limits<int>::max(), 0);
    QStringList ids;
    ids.reserve(source.entries.size());
    for (const store::EntryRecord& entry : source.entries)
        ids << entry.id;
    source.tags = store::getTagsByEntry(db, ids);
    return source;
}

ExportArchive buildExportZip(const ExportSource& source, QByteArrayView key, const QDateTime& exportTime,
                             QThreadPool& pool)
{
    // Decrypting and serialising are independent per entry and run in parallel; paths are then
    // made unique in list order, which must stay sequential.
    QList<std::optional<SerializedEntry>> files(source.entries.size());
    std::optional<SerializedEntry>* out = files.data();
    parallelFor(pool, source.entries.size(), SERIALISE_BATCH, [&](qsizetype i) {
        const store::EntryRecord& entry = source.entries.at(i);
        QString text;
        try {
            text = store::readEntryContent(entry, key);
        } catch (const std::exception&) {
            return; // left out, counted below
        }
        out[i] = serializeEntry(entry, text, source.tags.value(entry.id));
    });

    ExportArchive archive;
    QList<ZipEntry> members;
    members.reserve(files.size() + 1);
    QSet<QString> used;
    QStringList paths;
    for (const std::optional<SerializedEntry>& file : files) {
        if (!file) {
            ++archive.undecryptable;
            continue;
        }
        const QString path = uniquePath(file->path, used);
        paths << path;
        members.append(ZipEntry{path, file->content.toUtf8()});
    }
    archive.manifest = buildManifest(paths, toIsoTimestamp(exportTime));
    members.append(ZipEntry{MANIFEST_NAME.toString(), manifestJson(archive.manifest)});
    archive.bytes = writeZipBytes(members, exportTime, pool);
    return archive;
}

} // namespace penlet::transfer
