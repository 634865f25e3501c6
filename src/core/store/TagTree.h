#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace penlet::store {

struct TagNode
{
    QString name;     // one segment
    QString fullPath; // the path up to this node
    QList<TagNode> children;

    friend bool operator==(const TagNode& a, const TagNode& b);
};

// Parent path ("" for the top level) to the names of its children in custom order.
using TagOrderMap = QMap<QString, QStringList>;

// The tree of the given paths, siblings in natural order; ancestors are implied.
QList<TagNode> buildTagTree(const QStringList& paths);

enum class TagSortMode { Name, Custom };
// "name" keeps the tree as built; "custom" orders each sibling list by the order map (unlisted
// names after the listed ones, in natural order).
TagSortMode tagSortModeFromText(const QString& mode);
QList<TagNode> sortTagTree(const QList<TagNode>& nodes, TagSortMode mode, const TagOrderMap& order);

} // namespace penlet::store
