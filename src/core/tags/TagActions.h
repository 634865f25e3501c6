#pragma once

#include "core/store/TagTree.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class EntryChangeFeed;
class LocalDb;
} // namespace penlet::store
namespace penlet::sync {
class EntryObservers;
}

namespace penlet::tags {

// A tag's siblings in the order shown, and where it stands among them.
struct TagSiblings
{
    QString parentPath; // "" at the top level
    QStringList names;
    qsizetype index = -1;
};

// Walks the shown tree along the path's segments; nothing when a segment is missing.
std::optional<TagSiblings> findTagSiblings(const QList<store::TagNode>& tree, const QString& path);

// The sibling order after moving the tag one place up (-1) or down (+1); nothing when it would
// leave the list.
std::optional<TagSiblings> movedTagOrder(const QList<store::TagNode>& tree, const QString& path, int step);

// What the tag browser does to tags. Rename and delete write every affected body in one database
// job, after the open entries have handed over their waiting edits, and then tell every view
// (counters and the change feed). Failures pass to the caller unchanged.
class TagActions
{
public:
    TagActions(store::LocalDb& localDb, shell::AppStore& app, store::EntryChangeFeed& changes,
               sync::EntryObservers& openEntries, const Clock& clock);

    // Live entries carrying the tag or a tag below it.
    QCoro::Task<qint64> countEntries(QString path);
    // Answers the number of entries whose body was rewritten.
    QCoro::Task<int> rename(QString oldPath, QString newPath);
    QCoro::Task<int> remove(QString path);
    // Stores the whole sibling list in its new order; false when the move leaves the list.
    QCoro::Task<bool> move(QList<store::TagNode> shownTree, QString path, int step);

private:
    void announceBodies();

    store::LocalDb& m_localDb;
    shell::AppStore& m_app;
    store::EntryChangeFeed& m_changes;
    sync::EntryObservers& m_openEntries;
    const Clock& m_clock;
};

} // namespace penlet::tags
