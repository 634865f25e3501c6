/*
 * Re-checks the master passphrase of an unlocked account against both its stored record and the
 * key already held, without storing or changing anything.
 */
#include "core/keys/PassphraseCheck.h"

#include "core/common/Async.h"
#include "core/crypto/KeyDerivation.h"
#include "core/crypto/Verification.h"
#include "core/keys/MasterKeySetup.h"

#include <QCoroFuture>

namespace penlet::keys {

QCoro::Task<std::optional<QString>> checkMasterPassphrase(KeyVerificationStore& records, QThreadPool& pool,
                                                          QString userId, QString passphrase,
                                                          crypto::SharedKey held)
{
    // These are the returning unlock form's length checks, in the same order and with the same
    // texts.
    const QString trimmed = passphrase.trimmed();
    if (trimmed.isEmpty())
        co_return EMPTY_PASSPHRASE_MESSAGE;
    if (trimmed.size() < 8)
        co_return SHORT_PASSPHRASE_MESSAGE;
    if (!held || userId.isEmpty())
        co_return QStringLiteral("Authentication error. Please sign in again.");

    // Reuses the unlock screen's record read, so an unreadable or unusable record yields the same
    // messages here.
    auto loading = loadMasterKeyState(records, userId);
    const MasterKeyState state = co_await loading;
    if (state.kind == MasterKeyState::Kind::Error)
        co_return state.message;
    // An unlocked account always has its record; without one there is nothing to check against.
    if (state.kind != MasterKeyState::Kind::Returning)
        co_return RECORD_UNREADABLE_MESSAGE;

    const ReturningAccount account = state.returning;
    // Both must hold: the blob shows that the passphrase fits the record, and the equality shows
    // that it derives the very key this session holds.
    auto deriving = runOnPool(pool, [trimmed, account, held] {
        const crypto::MasterKey derived = crypto::deriveMasterKeyV2(trimmed, account.descriptor);
        return crypto::verifyMasterKey(account.blob, derived.view()) && derived == *held;
    });
    const bool right = co_await deriving;
    if (!right)
        co_return WRONG_PASSPHRASE_MESSAGE;
    co_return std::nullopt;
}

} // namespace penlet::keys
