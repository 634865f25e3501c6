#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

// One member's bytes as an archive holds them: raw Deflate at level 6, with the CRC and size of the
// original. Pure, so members are compressed on worker threads.
struct DeflatedData
{
    QByteArray bytes;
    quint32 crc = 0;
    qint64 size = 0;
};
DeflatedData deflateMember(QByteArrayView data);

// Collects already compressed members in order and packs them into one archive (see
// writeZipBytes). Only compressed bytes are held, so a caller can build members a batch at a time
// and let each batch's plain text go.
class ZipBuilder
{
public:
    explicit ZipBuilder(const QDateTime& modified) : m_modified(modified) {}

    void add(const QString& path, DeflatedData data);
    // Throws penlet::Error when packing fails.
    QByteArray finish();

private:
    struct Member
    {
        QByteArray name; // UTF-8
        DeflatedData data;
    };
    QDateTime m_modified;
    QList<Member> m_members;
};

// Packs the entries, in the given order, into a ZIP archive: Deflate level 6, every member stamped
// with `modified`, names in UTF-8 (the language-encoding flag set for names that are not ASCII),
// no folder members. Members are compressed in parallel on `pool` (the calling thread helps), then
// written by libzip as already-deflated data. Throws penlet::Error when packing fails.
QByteArray writeZipBytes(const QList<ZipEntry>& entries, const QDateTime& modified, QThreadPool& pool);

} // namespace penlet::transfer
