#pragma once

#include "core/store/TagTree.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

// The custom order of sibling tags (`tag_order`), synchronised like settings: last writer wins,
// equal times keep the local row.
namespace penlet::store {

struct TagOrderRow
{
    QString parentPath;
    QString name;
    qint64 position = 0;
    QString updatedAt;
    QString syncStatus;

    friend bool operator==(const TagOrderRow&, const TagOrderRow&) = default;
};

struct RemoteTagOrderRow
{
    QString parentPath;
    QString name;
    qint64 position = 0;
    QString updatedAt;
};

TagOrderMap getTagOrderMap(bridge::Connection& db);
// Replaces the order under one parent path (rows "dirty", positions from 0).
void setTagOrder(bridge::Connection& db, const Clock& clock, const QString& parentPath,
                 const QStringList& names);
// Moves the tag's own order row and every row under it to the new path.
void renameTagOrderPath(bridge::Connection& db, const Clock& clock, const QString& oldPath,
                        const QString& newPath);
// Deletes the tag's own order row and every row under it.
void deleteTagOrderSubtree(bridge::Connection& db, const QString& path);
QList<TagOrderRow> getDirtyTagOrder(bridge::Connection& db);
void markTagOrderSynced(bridge::Connection& db, const QString& parentPath, const QString& name,
                        const QString& pushedUpdatedAt);
// Gives a dirty row a new stamp unless it changed since it was read (its stamp is no longer `from`).
bool restampTagOrder(bridge::Connection& db, const QString& parentPath, const QString& name,
                     const QString& from, const QString& to);
void applyRemoteTagOrder(bridge::Connection& db, const QList<RemoteTagOrderRow>& rows);

} // namespace penlet::store
