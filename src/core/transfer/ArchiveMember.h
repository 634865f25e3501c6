#pragma once

#include <QByteArray>
#include <QString>

namespace penlet::transfer {

// One file taken from an archive: its name as stored ("/"-separated, UTF-8) and its inflated bytes.
struct ArchiveMember
{
    QString path;
    QByteArray data;

    qint64 size() const { return data.size(); }
};

} // namespace penlet::transfer
