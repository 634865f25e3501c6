/*
 * Emits the feed's signals. An empty id list is dropped, so listeners never get an update that
 * names nothing.
 */
#include "core/store/EntryChangeFeed.h"

namespace penlet::store {

void EntryChangeFeed::publish(const QStringList& ids)
{
    if (!ids.isEmpty())
        Q_EMIT entriesChanged(ids);
}

void EntryChangeFeed::publishReset()
{
    Q_EMIT reset();
}

} // namespace penlet::store
