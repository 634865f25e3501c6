#pragma once

#include <QByteArrayView>
#include <QJsonDocument>

#include <optional>

namespace penlet::transfer {

// Parses JSON that comes from an archive, after checking — without building anything — that it is
// at most MAX_MEMBER_BYTES long, nests at most 64 levels and holds at most 1,000,000 values.
// Answers nothing for input over those bounds or that is not valid JSON.
std::optional<QJsonDocument> parseBoundedJson(QByteArrayView utf8);

} // namespace penlet::transfer
