#pragma once

#include <QObject>
#include <QStringList>

namespace penlet::store {

// One feed of entry changes for every writer of the store (the editor's saves, pulls, list
// actions, imports), so that views update the rows that changed instead of reloading and
// decrypting everything. A listener reads the named rows again: a row that is gone or no longer
// matches its view leaves it.
class EntryChangeFeed : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void publish(const QStringList& ids);
    void publish(const QString& id) { publish(QStringList{id}); }
    // Too much changed to name (a wipe, a large import): listeners start over.
    void publishReset();

Q_SIGNALS:
    void entriesChanged(const QStringList& ids);
    void reset();
};

} // namespace penlet::store
