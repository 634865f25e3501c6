#pragma once

#include "core/shell/UserRequests.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace penlet::store {
class LocalDb;
}

namespace penlet::ui {

// The "Sign out?" question. Signing out empties the local database, so entries that have not
// reached the server are named: they would be lost. A count that could not be read (nullopt) is
// told as a possible loss rather than left out.
shell::DialogRequest signOutRequest(std::optional<qint64> unsyncedEntries);

// Counts what has not reached the server, asks, and on "Sign out" calls `signOut`; a failure of
// it is shown as an error toast. Answers whether the user confirmed.
QCoro::Task<bool> askAndSignOut(store::LocalDb& localDb, std::function<QCoro::Task<void>()> signOut);

} // namespace penlet::ui
