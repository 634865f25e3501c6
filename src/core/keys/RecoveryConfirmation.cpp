/*
 * Keeps the per-account recovery marks as one JSON object in a single preference item, which is
 * read and rewritten whole on every change.
 */
#include "core/keys/RecoveryConfirmation.h"

#include "core/common/PreferenceStorage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace penlet::keys {

namespace {

// An empty or missing item returns an empty map before any parsing is done.
QJsonObject readPending(const PreferenceStorage& storage)
{
    const QString text = storage.getItem(RECOVERY_PENDING_ITEM.toString());
    if (text.isEmpty())
        return {};
    return QJsonDocument::fromJson(text.toUtf8()).object(); // anything but an object reads as none
}

void writePending(PreferenceStorage& storage, const QJsonObject& pending)
{
    // Once the map is empty the item is removed rather than stored as "{}".
    if (pending.isEmpty())
        storage.removeItem(RECOVERY_PENDING_ITEM.toString());
    else
        storage.setItem(RECOVERY_PENDING_ITEM.toString(),
                        QString::fromUtf8(QJsonDocument(pending).toJson(QJsonDocument::Compact)));
}

} // namespace

void markRecoveryPending(PreferenceStorage& storage, const QString& userId, const QString& welcomeId)
{
    if (userId.isEmpty())
        return;
    QJsonObject pending = readPending(storage);
    // insert replaces any earlier value, so a second call for the same account swaps the empty id
    // for the welcome note's id.
    pending.insert(userId, welcomeId);
    writePending(storage, pending);
}

void markRecoveryConfirmed(PreferenceStorage& storage, const QString& userId)
{
    QJsonObject pending = readPending(storage);
    // Nothing is written when the account has no mark.
    if (!pending.contains(userId))
        return;
    pending.remove(userId);
    writePending(storage, pending);
}

std::optional<QString> pendingRecovery(const PreferenceStorage& storage, const QString& userId)
{
    const QJsonObject pending = readPending(storage);
    const auto found = pending.constFind(userId);
    if (userId.isEmpty() || found == pending.constEnd())
        return std::nullopt;
    // A stored value that is not a string reads as an empty id.
    return found->toString();
}

} // namespace penlet::keys
