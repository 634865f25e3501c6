/*
 * The sign-out confirmation: signOutRequest builds the dialog text from the count of unsynced
 * entries, and askAndSignOut runs counting, asking and signing out in order as one coroutine.
 */
#include "ui/settings/SignOutFlow.h"

#include "core/common/Error.h"
#include "core/store/LocalDb.h"
#include "core/store/SyncBookkeeping.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtDebug>

namespace penlet::ui {

shell::DialogRequest signOutRequest(std::optional<qint64> unsyncedEntries)
{
    shell::DialogRequest request;
    request.title = QStringLiteral("Sign out?");
    request.message = QStringLiteral("Your local entries will be cleared and sync will stop.");
    // nullopt, a count that failed, warns of a possible loss. Exactly 1 and more than 1 get their
    // own wording, and 0 adds nothing; for example, 3 gives "3 entries have not reached the server
    // yet and will be lost."
    if (!unsyncedEntries)
        request.message += QStringLiteral(" Entries that have not reached the server yet would be lost.");
    else if (*unsyncedEntries == 1)
        request.message += QStringLiteral(" 1 entry has not reached the server yet and will be lost.");
    else if (*unsyncedEntries > 1)
        request.message += QStringLiteral(" %1 entries have not reached the server yet and will be lost.")
                               .arg(*unsyncedEntries);
    request.confirmLabel = QStringLiteral("Sign out");
    request.destructive = true;
    return request;
}

QCoro::Task<bool> askAndSignOut(store::LocalDb& localDb, std::function<QCoro::Task<void>()> signOut)
{
    std::optional<qint64> unsynced;
    // A failed database open or count is only logged, and the question is still asked with an
    // unknown count.
    try {
        auto opening = localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        auto counting = db.job([](bridge::Connection& c) { return store::getUnsyncedEntryCount(c); });
        unsynced = co_await counting;
    } catch (const std::exception& e) {
        qWarning() << "[auth] could not count unsynced entries" << errorMessage(e);
    }
    auto asking = shell::confirm(signOutRequest(unsynced));
    const bool yes = co_await asking;
    // If the user declines, nothing else happens.
    if (!yes)
        co_return false;
    // A failed sign-out still answers true, because the user did confirm; the error reaches them
    // as a toast.
    try {
        auto signingOut = signOut();
        co_await signingOut;
    } catch (const std::exception& e) {
        shell::Toast toast;
        toast.type = QStringLiteral("error");
        toast.message = errorMessage(e);
        shell::emitToast(toast);
    }
    co_return true;
}

} // namespace penlet::ui
