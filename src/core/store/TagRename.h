#pragma once

#include <QByteArrayView>
#include <QString>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

namespace penlet::store {

struct TagChangeResult
{
    int affectedCount = 0;
};

// Rewrites every live body that carries the tag (or a descendant), re-indexes those entries and
// drops the old index rows, all in one transaction: on any failure nothing is rewritten. The tag
// order follows afterwards on a best-effort basis. renameTag throws the validation reason for a
// bad new path.
TagChangeResult renameTag(bridge::Connection& db, const Clock& clock, const QString& oldPath,
                          const QString& newPath, QByteArrayView key);
TagChangeResult deleteTag(bridge::Connection& db, const Clock& clock, const QString& path, QByteArrayView key);

} // namespace penlet::store
