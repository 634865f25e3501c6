#pragma once

#include "core/store/ConflictDecision.h"

#include <QJsonObject>

namespace penlet::sync {

// A row of the backend's entry table as the store takes it: a missing or empty type reads
// "journal", a missing creation time reads the version stamp, missing optional columns read null.
store::RemoteVersion remoteVersionFromJson(const QJsonObject& row);

// The first row of a write's or select's answer (an array or a single object), if any.
std::optional<QJsonObject> firstRow(const QJsonValue& data);

} // namespace penlet::sync
