/*
 * Decides which master-key screen an account gets from its stored key-verification record, then
 * runs that screen's submit: the form checks, key derivation on a thread pool, and for a new
 * account the record insert. Only after all of these succeed does submitMasterKey hand the key on,
 * in a fixed order: recovery mark, credential store, application store, plaintext migration, then
 * the welcome note for a new account. submitMasterKey takes the descriptor and stored blob from
 * the state that loadMasterKeyState produced.
 */
#include "core/keys/MasterKeySetup.h"

#include "core/common/Async.h"
#include "core/common/Error.h"
#include "core/crypto/KeyDerivation.h"
#include "core/crypto/PassphrasePolicy.h"
#include "core/crypto/Verification.h"

#include <QCoroFuture>
#include <QDebug>

namespace penlet::keys {

namespace {

// What the pool job hands back. verified starts true so that the first-time path, which has
// nothing to verify, passes the check after the await; newBlob is filled only on the first-time
// path.
struct Derived
{
    crypto::MasterKey key;
    bool verified = true;
    std::optional<crypto::EncryptedEnvelope> newBlob;
};

} // namespace

QCoro::Task<MasterKeyState> loadMasterKeyState(KeyVerificationStore& records, QString userId)
{
    auto reading = records.readRecord(userId);
    const std::optional<QJsonValue> record = co_await reading;
    MasterKeyState state;
    if (!record) {
        state.kind = MasterKeyState::Kind::Error;
        state.message = RECORD_UNREADABLE_MESSAGE;
        co_return state;
    }
    if (record->isNull()) {
        state.kind = MasterKeyState::Kind::FirstTime;
        co_return state;
    }
    // A stored value that is not a JSON object reads as an empty object here, because
    // QJsonValue::toObject returns an empty object for any other value type.
    auto reading2 = readKeyVerificationRecord(record->toObject(), userId);
    if (auto* problem = std::get_if<RecordProblem>(&reading2)) {
        state.kind = MasterKeyState::Kind::Error;
        state.message = problem->message;
    } else {
        state.kind = MasterKeyState::Kind::Returning;
        state.returning = std::get<ReturningAccount>(reading2);
    }
    co_return state;
}

QCoro::Task<MasterKeySubmitResult> submitMasterKey(MasterKeySubmitContext context, MasterKeyState state,
                                                   QString passphrase, QString confirmation)
{
    MasterKeySubmitResult result;
    const bool firstTime = state.kind == MasterKeyState::Kind::FirstTime;
    // The length checks and the derivation use the trimmed text, while the first-time policy and
    // confirmation checks below look at the passphrase as typed.
    const QString trimmed = passphrase.trimmed();
    if (trimmed.isEmpty()) {
        result.error = EMPTY_PASSPHRASE_MESSAGE;
        result.errorField = MasterKeySubmitResult::Field::Passphrase;
        co_return result;
    }
    if (firstTime) {
        const crypto::PassphraseVerdict verdict = crypto::validatePassphrasePolicy(passphrase);
        if (!verdict.ok) {
            result.error = verdict.reason.value_or(QStringLiteral("Please choose a stronger master key."));
            result.errorField = MasterKeySubmitResult::Field::Passphrase;
            co_return result;
        }
        if (passphrase != confirmation) {
            result.error = QStringLiteral("Master keys do not match.");
            result.errorField = MasterKeySubmitResult::Field::Confirmation;
            co_return result;
        }
    } else if (trimmed.size() < 8) {
        result.error = SHORT_PASSPHRASE_MESSAGE;
        result.errorField = MasterKeySubmitResult::Field::Passphrase;
        co_return result;
    }
    // errorField stays None here, so the form focuses no field.
    if (context.userId.isEmpty()) {
        result.error = QStringLiteral("Authentication error. Please sign in again.");
        co_return result;
    }

    try {
        crypto::KdfDescriptor descriptor;
        // A new account gets a fresh salt and the Argon2id default costs; a returning one reuses
        // its stored descriptor so that the same passphrase derives the same key.
        if (firstTime) {
            descriptor.algo = crypto::ALGO_ARGON2ID;
            descriptor.salt = crypto::generateKdfSalt();
            descriptor.m = crypto::ARGON2ID_DEFAULTS.m;
            descriptor.t = crypto::ARGON2ID_DEFAULTS.t;
            descriptor.p = crypto::ARGON2ID_DEFAULTS.p;
        } else {
            descriptor = state.returning.descriptor;
        }
        // Copied out so that the pool lambda captures only values; on the first-time path this is
        // a default blob and is never read.
        const crypto::EncryptedEnvelope storedBlob = state.returning.blob;
        auto deriving = runOnPool(context.pool, [trimmed, descriptor, firstTime, storedBlob]() {
            auto derived = std::make_shared<Derived>();
            derived->key = crypto::deriveMasterKeyV2(trimmed, descriptor);
            if (firstTime)
                derived->newBlob = crypto::createVerificationBlob(derived->key.view());
            else
                derived->verified = crypto::verifyMasterKey(storedBlob, derived->key.view());
            return derived;
        });
        const std::shared_ptr<Derived> derived = co_await deriving;
        if (!derived->verified) {
            result.error = WRONG_PASSPHRASE_MESSAGE;
            co_return result;
        }
        // The record is saved before the key reaches any store, so a failed insert returns with
        // nothing stored and the user can simply submit again.
        if (firstTime) {
            auto inserting = context.records.insertRecord(
                newKeyVerificationRecord(context.userId, *derived->newBlob, descriptor));
            const bool inserted = co_await inserting;
            if (!inserted) {
                result.error = QStringLiteral("Failed to save verification data. Please try again.");
                co_return result;
            }
        }
        // From here on the one key object is shared by whoever needs it.
        const crypto::SharedKey key = crypto::shareKey(std::move(derived->key));
        // Marked before the key is stored: a start that finds the key finds the mark too.
        if (firstTime && context.markRecoveryPending)
            context.markRecoveryPending(QString());
        // Each step is awaited in turn; an exception from any of them lands in the outer catch,
        // and the steps already done stay done.
        auto storing = context.storeMasterKey(*key);
        co_await storing;
        context.setMasterKey(key);
        auto migrating = context.migratePlaintextEntries(key);
        co_await migrating;
        if (firstTime) {
            // A failed welcome note does not fail the submit: the key is already stored, so only a
            // warning is logged and the recovery screen opens without a welcome id, keeping the
            // earlier mark with its empty id.
            try {
                auto seeding = context.seedWelcomeNote(key);
                const QString id = co_await seeding;
                if (context.markRecoveryPending)
                    context.markRecoveryPending(id);
                result.welcomeId = id;
                result.location = QStringLiteral("/(auth)/recovery?welcomeId=") + id;
            } catch (const std::exception& e) {
                qWarning() << "welcome note seed failed" << e.what();
                result.location = QStringLiteral("/(auth)/recovery");
            }
        } else {
            result.location = QStringLiteral("/journal");
        }
    } catch (const Error& e) {
        result.error = e.message().isEmpty() ? QStringLiteral("Something went wrong.") : e.message();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        result.error = message.isEmpty() ? QStringLiteral("Something went wrong.") : message;
    }
    co_return result;
}

} // namespace penlet::keys
