#pragma once

#include "core/store/TagTree.h"

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QStringList>

#include <memory>

namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class LocalDb;
}

namespace penlet::tags {

// The tags in use and their tree, sorted by the tag order preference. It re-indexes stale entries
// when the database becomes ready, when the key arrives and after every change of syncVersion (one
// run at a time), and reloads the tree on the database becoming ready, a change of tagsSortMode and
// every change of syncVersion or tagVersion. A failed load keeps the tree shown before.
class TagIndex : public QObject
{
    Q_OBJECT

public:
    TagIndex(store::LocalDb& localDb, shell::AppStore& app, QObject* parent = nullptr);

    const QStringList& tags() const { return m_tags; }
    const QList<store::TagNode>& tree() const { return m_tree; }
    bool loading() const { return m_loading; }

    // Reads the tags and the order again (coalesced with a read already under way).
    void refreshTagIndex();
    // Completes once no read or re-index is under way.
    QCoro::Task<void> settled();

Q_SIGNALS:
    void changed();

private:
    void reindex();
    QCoro::Task<void> runReload();
    QCoro::Task<void> runReindex();
    void releaseWaiters();

    store::LocalDb& m_localDb;
    shell::AppStore& m_app;
    QStringList m_tags;
    QList<store::TagNode> m_tree;
    QString m_sortMode;
    bool m_loading = true;
    bool m_reloading = false;
    bool m_reloadAgain = false;
    bool m_indexing = false;
    bool m_indexAgain = false;
    QList<std::shared_ptr<QPromise<void>>> m_waiters;
};

} // namespace penlet::tags
