#pragma once

#include "core/bridge/SqlTypes.h"

#include <QString>

namespace penlet::store {

// Exact descendant match of a tag path: the column equals the tag or begins with the tag
// followed by "/". Written as a byte-order range ("tag/" <= x < "tag0", "0" being the character
// after "/") instead of a LIKE pattern, so "_" and "%" stay ordinary characters, case counts,
// and the index on the column still serves the query.
inline QString descendantMatchSql(const QString& column)
{
    return u'(' + column + QStringLiteral(" = ? OR (") + column + QStringLiteral(" >= ? AND ") + column
           + QStringLiteral(" < ?))");
}

inline bridge::SqlParams descendantMatchParams(const QString& tag)
{
    return {tag, QString(tag + u'/'), QString(tag + u'0')};
}

} // namespace penlet::store
