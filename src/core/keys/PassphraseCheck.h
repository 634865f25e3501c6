#pragma once

#include "core/crypto/SharedKey.h"
#include "core/keys/KeyVerificationStore.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QThreadPool;

namespace penlet::keys {

// Proves that an unlocked user knows the master passphrase before something secret is shown again
// (the recovery phrase): the unlock form's checks, the account's key-verification record and its
// derivation, and the derived key must be the key held. Answers the form's error text ("Incorrect
// master key.", the record's messages, …), or nothing when the passphrase is right. The derivation
// runs on `pool`.
QCoro::Task<std::optional<QString>> checkMasterPassphrase(KeyVerificationStore& records, QThreadPool& pool,
                                                          QString userId, QString passphrase,
                                                          crypto::SharedKey held);

} // namespace penlet::keys
