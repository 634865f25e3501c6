/*
 * Keeps one process-wide set of marked ids; marking an id twice changes nothing, and the first
 * check removes the mark.
 */
#include "core/editing/NewEntries.h"

#include <QSet>

namespace penlet::editing {
namespace {

QSet<QString>& newEntries()
{
    static QSet<QString> ids;
    return ids;
}

} // namespace

void markNewEntry(const QString& id)
{
    newEntries().insert(id);
}

bool consumeNewEntry(const QString& id)
{
    return newEntries().remove(id);
}

} // namespace penlet::editing
