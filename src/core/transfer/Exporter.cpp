#include "core/transfer/Exporter.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/transfer/EntrySerializer.h"
#include "core/transfer/ZipWriter.h"

#include <QSet>

#include <limits>

namespace penlet::transfer {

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
    ExportArchive archive;
    QList<ZipEntry> members;
    members.reserve(source.entries.size() + 1);
    QSet<QString> used;
    QStringList paths;
    for (const store::EntryRecord& entry : source.entries) {
        QString text;
        try {
            text = store::readEntryContent(entry, key);
        } catch (const std::exception&) {
            ++archive.undecryptable;
            continue;
        }
        const SerializedEntry file = serializeEntry(entry, text, source.tags.value(entry.id));
        const QString path = uniquePath(file.path, used);
        paths << path;
        members.append(ZipEntry{path, file.content.toUtf8()});
    }
    archive.manifest = buildManifest(paths, toIsoTimestamp(exportTime));
    members.append(ZipEntry{MANIFEST_NAME.toString(), manifestJson(archive.manifest)});
    archive.bytes = writeZipBytes(members, exportTime, pool);
    return archive;
}

} // namespace penlet::transfer
