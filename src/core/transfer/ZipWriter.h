#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QThreadPool;

namespace penlet::transfer {

struct ZipEntry
{
    QString path;
    QByteArray data;
};

// Packs the entries, in the given order, into a ZIP archive: Deflate level 6, every member stamped
// with `modified`, names in UTF-8 (the language-encoding flag set for names that are not ASCII),
// no folder members. Members are compressed in parallel on `pool` (the calling thread helps), then
// written by libzip as already-deflated data. Throws penlet::Error when packing fails.
QByteArray writeZipBytes(const QList<ZipEntry>& entries, const QDateTime& modified, QThreadPool& pool);

} // namespace penlet::transfer
