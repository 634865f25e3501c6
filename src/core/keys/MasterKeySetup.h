#pragma once

#include "core/crypto/SharedKey.h"
#include "core/keys/KeyVerificationRecord.h"
#include "core/keys/KeyVerificationStore.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QThreadPool;

namespace penlet::keys {

// What the master key screen shows.
struct MasterKeyState
{
    enum class Kind { Loading, FirstTime, Returning, Error };
    Kind kind = Kind::Loading;
    ReturningAccount returning; // Returning only
    QString message;            // Error only
};

// The form's texts that more than one flow shows.
inline const QString EMPTY_PASSPHRASE_MESSAGE = QStringLiteral("Please enter a master key.");
inline const QString SHORT_PASSPHRASE_MESSAGE = QStringLiteral("Master key must be at least 8 characters.");
inline const QString WRONG_PASSPHRASE_MESSAGE = QStringLiteral("Incorrect master key.");

// Reads the account's key-verification record: none → first time; a usable record → returning;
// an unusable one or a failed read → the error state with its message.
QCoro::Task<MasterKeyState> loadMasterKeyState(KeyVerificationStore& records, QString userId);

// What a submission needs from the rest of the application.
struct MasterKeySubmitContext
{
    KeyVerificationStore& records;
    QThreadPool& pool; // key derivation runs here, off the calling thread
    QString userId;    // empty: not signed in
    // Puts the key into the credential store; throws with the key store's message.
    std::function<QCoro::Task<void>(const crypto::MasterKey&)> storeMasterKey;
    // Hands the key to the application store (this unlocks the interface).
    std::function<void(crypto::SharedKey)> setMasterKey;
    std::function<QCoro::Task<void>(crypto::SharedKey)> migratePlaintextEntries;
    // Returns the new note's id; may throw.
    std::function<QCoro::Task<QString>(crypto::SharedKey)> seedWelcomeNote;
    // First time only: the new phrase is still to be confirmed; called before the key is stored,
    // then again with the welcome note once it exists.
    std::function<void(const QString& welcomeId)> markRecoveryPending;
};

struct MasterKeySubmitResult
{
    // The field a refusal is about, so the form can put the focus there.
    enum class Field { None, Passphrase, Confirmation };

    std::optional<QString> error; // the form's error line
    Field errorField = Field::None;
    QString location; // where to go next on success
    std::optional<QString> welcomeId;
};

// The form's submit steps for a first-time or returning account. `state` must be FirstTime or
// Returning. Nothing is stored unless every check passed; the record is inserted before the key
// reaches the key store.
QCoro::Task<MasterKeySubmitResult> submitMasterKey(MasterKeySubmitContext context, MasterKeyState state,
                                                   QString passphrase, QString confirmation);

} // namespace penlet::keys
