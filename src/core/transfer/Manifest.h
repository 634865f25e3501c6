#pragma once

#include "core/transfer/ArchiveMember.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace penlet::transfer {

inline constexpr QStringView MANIFEST_NAME = u"penlet-export.json";
inline constexpr QStringView MANIFEST_FORMAT = u"penlet-export";
inline constexpr int MANIFEST_VERSION = 1;

// The manifest of a native archive. An imported one keeps whatever "version" it holds (it is
// shown, never checked).
struct Manifest
{
    QString format;
    QJsonValue version;
    QString exportedAt;
    QString appVersion;
    qint64 count = 0;
    QStringList files;

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The manifest for these member paths, stamped with the export time (ISO 8601 UTC, milliseconds).
Manifest buildManifest(const QStringList& paths, const QString& exportedAt);

// Its file: JSON with two-space indentation and the keys in the order format, version,
// exported_at, app_version, count, files.
QByteArray manifestJson(const Manifest& manifest);

// The top-level member named "penlet-export.json" (any case), when it parses and says
// "format": "penlet-export" with an array "files"; else nothing.
std::optional<Manifest> findManifest(const QList<ArchiveMember>& members);

} // namespace penlet::transfer
