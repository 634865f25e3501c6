/*
 * End-to-end checks of the account flow against a shared test server. Each Device is a CliSession
 * over its own temporary folder that signs in with the one-time code the server records, then
 * loads and submits master-key state through the same calls the app makes. The tests cover
 * first-time set-up with a second device unlocking, verification records in other shapes,
 * sign-out, and a refresh token revoked from elsewhere. Every asynchronous call is run to
 * completion with await, so each step sees the effects of the one before.
 */
#include "cli/CliSession.h"
#include "core/crypto/Envelope.h"
#include "core/crypto/KeyDerivation.h"
#include "core/crypto/Verification.h"
#include "core/keys/MasterKeySetup.h"
#include "core/keys/WelcomeNote.h"
#include "core/shell/FeatureSwitches.h"
#include "core/store/EntryRepository.h"
#include "core/sync/BackendTables.h"
#include "SharedServerTest.h"
#include "support/Await.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace penlet {
namespace {

using penlet::test::await;

// One trailing space is appended in two places: as a set-up confirmation it counts as a mismatch,
// while as a returning unlock it is trimmed and accepted.
const QString PASSPHRASE = QStringLiteral("Correct-Horse-Battery-9");

// One installation: its own data folder, preferences and database; the keyring is shared.
struct Device
{
    // Database and preferences live in the temporary folder, and the backend is the local server's
    // port. auth.start() is awaited so a session stored by an earlier Device on the same folder
    // would already be loaded; the last check of the sign-out test relies on this.
    Device(const penlet::test::ServerProcess& server, const Clock& clock = systemClock())
    {
        shell::LaunchConfig config;
        config.databaseDir = dir.path();
        config.preferencesFile = dir.filePath(QStringLiteral("preferences.json"));
        config.backendUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        config.backendKey = QString::fromStdString(server.key());
        session = std::make_unique<cli::CliSession>(config, clock);
        await(session->auth.start());
    }

    void signIn(const penlet::test::ServerProcess& server, const QString& email)
    {
        // An empty optional means the code was sent. The server's outbox then holds a
        // six-character code for this address.
        ASSERT_FALSE(await(session->auth.requestOtp(email)).has_value());
        const QString code = QString::fromStdString(server.latestCode(email.toStdString()));
        ASSERT_EQ(code.size(), 6);
        const auto error = await(session->auth.verifyOtp(email, code));
        ASSERT_FALSE(error.has_value()) << error->message.toStdString();
        ASSERT_TRUE(session->app.isAuthenticated());
    }

    keys::MasterKeyState loadState()
    {
        return await(keys::loadMasterKeyState(session->keyRecords, session->app.userId().value_or(QString())));
    }

    // The confirmation is only needed for first-time set-up; returning unlocks leave it empty.
    keys::MasterKeySubmitResult submit(const keys::MasterKeyState& state, const QString& passphrase,
                                       const QString& confirmation = {})
    {
        keys::MasterKeySubmitContext context = session->masterKeyContext();
        return await(keys::submitMasterKey(context, state, passphrase, confirmation));
    }

    qint64 entryCount()
    {
        // This reads through the session's open database, so it counts what this session has
        // written.
        const bridge::DatabaseHandle db = await(session->localDb.getDb());
        return await(db.job([](bridge::Connection& c) { return store::getEntryCount(c); }));
    }

    // Read through a fresh connection, as the next start would.
    qint64 entryCountOnDisk()
    {
        // A separate bridge and LocalDb over the same folder see only what is on disk, not the
        // running session's state.
        bridge::SqlBridge fresh(dir.path());
        bridge::DatabaseAdapter adapter(fresh);
        store::LocalDb local(adapter);
        const bridge::DatabaseHandle db = await(local.getDb());
        return await(db.job([](bridge::Connection& c) { return store::getEntryCount(c); }));
    }

    penlet::test::TempDir dir;
    std::unique_ptr<cli::CliSession> session;
};

using AccountTest = penlet::test::SharedServerTest;

TEST_F(AccountTest, FirstTimeSetupThenASecondDeviceUnlocks)
{
    Device first(*server);
    first.signIn(*server, QStringLiteral("first@example.org"));
    const keys::MasterKeyState fresh = first.loadState();
    ASSERT_EQ(fresh.kind, keys::MasterKeyState::Kind::FirstTime);
    // The mismatch is refused before anything is stored, so `fresh` is still the valid state for
    // the next submit.
    EXPECT_EQ(first.submit(fresh, PASSPHRASE, PASSPHRASE + u' ').error, QStringLiteral("Master keys do not match."));

    const keys::MasterKeySubmitResult setup = first.submit(fresh, PASSPHRASE, PASSPHRASE);
    ASSERT_FALSE(setup.error) << setup.error->toStdString();
    ASSERT_TRUE(setup.welcomeId);
    // The recovery route carries the welcome note's id.
    EXPECT_EQ(setup.location, QStringLiteral("/(auth)/recovery?welcomeId=") + *setup.welcomeId);

    // The record as stored on the backend.
    const sync::RestResult record =
        await(sync::selectKeyVerification(first.session->backend.rest(), *first.session->app.userId()));
    ASSERT_TRUE(record.ok());
    const QJsonObject row = record.data.toObject();
    EXPECT_EQ(row.value(QStringLiteral("kdf_algo")).toString(), QStringLiteral("argon2id"));
    // The salt comes back as a backslash-x hex string of 32 digits, which is 16 bytes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\\\x[0-9a-f]{32}$"))
                    .match(row.value(QStringLiteral("kdf_salt")).toString())
                    .hasMatch())
        << row.value(QStringLiteral("kdf_salt")).toString().toStdString();
    const QJsonObject params = row.value(QStringLiteral("kdf_params")).toObject();
    // m, t and p are Argon2's memory cost, passes and parallelism. kdf_iters stays null for this
    // algorithm.
    EXPECT_EQ(params.value(QStringLiteral("m")).toInt(), 19456);
    EXPECT_EQ(params.value(QStringLiteral("t")).toInt(), 2);
    EXPECT_EQ(params.value(QStringLiteral("p")).toInt(), 1);
    EXPECT_TRUE(row.value(QStringLiteral("kdf_iters")).isNull());

    // The key is in the credential store and the welcome note in the database.
    const auto stored = await(first.session->keyStore.getMasterKey());
    ASSERT_TRUE(stored);
    // The key kept in the credential store is the same one the app holds in memory.
    EXPECT_TRUE(*stored == *first.session->app.masterKey());
    const bridge::DatabaseHandle db = await(first.session->localDb.getDb());
    const auto note = await(db.job([id = *setup.welcomeId](bridge::Connection& c) { return store::getEntryById(c, id); }));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->entryType, QStringLiteral("note"));
    EXPECT_EQ(note->icon.value_or(QString()), QStringLiteral("book"));
    // The welcome note is written locally as dirty and is pushed only at a later sync.
    EXPECT_EQ(note->syncStatus, QStringLiteral("dirty"));
    // Decrypting with the stored key and taking the text up to the first newline yields the note's
    // heading.
    EXPECT_EQ(crypto::decrypt({note->encryptedBlob, note->nonce}, stored->view()).section(u'\n', 0, 0),
              QStringLiteral("# Welcome to penlet"));

    // A second data folder: returning account, trailing space trimmed; a wrong passphrase refused.
    Device second(*server);
    second.signIn(*server, QStringLiteral("first@example.org"));
    const keys::MasterKeyState returning = second.loadState();
    ASSERT_EQ(returning.kind, keys::MasterKeyState::Kind::Returning);
    EXPECT_EQ(second.submit(returning, QStringLiteral("Wrong-Horse-Battery-9")).error,
              QStringLiteral("Incorrect master key."));
    // A refused passphrase leaves no key in the app.
    EXPECT_FALSE(second.session->app.hasMasterKey());
    const keys::MasterKeySubmitResult unlocked = second.submit(returning, PASSPHRASE + u' ');
    ASSERT_FALSE(unlocked.error) << unlocked.error->toStdString();
    EXPECT_EQ(unlocked.location, QStringLiteral("/journal"));
    // The second device derives the identical key because the salt and parameters come from the
    // server's record.
    EXPECT_TRUE(*second.session->app.masterKey() == *first.session->app.masterKey());
}

TEST_F(AccountTest, RecordsOfOtherShapes)
{
    struct Case
    {
        const char* email;
        QJsonValue algo;
        QJsonValue salt;
        keys::MasterKeyState::Kind kind;
        QString message;
    };
    // In every case the blob is a PBKDF2 verification blob; only the algorithm and salt columns
    // vary. Null for both reads as a returning legacy account, an unknown algorithm as a newer
    // release, and argon2id without a salt as an inconsistent record.
    const Case cases[] = {
        {"legacy@example.org", QJsonValue::Null, QJsonValue::Null, keys::MasterKeyState::Kind::Returning, {}},
        {"newer@example.org", QStringLiteral("scrypt"), QJsonValue::Null, keys::MasterKeyState::Kind::Error,
         keys::NEWER_VERSION_MESSAGE},
        {"nosalt@example.org", QStringLiteral("argon2id"), QJsonValue::Null, keys::MasterKeyState::Kind::Error,
         keys::INCONSISTENT_RECORD_MESSAGE},
    };
    // Each case uses a new account, so the record inserted below is the only one its user has.
    for (const Case& c : cases) {
        Device device(*server);
        device.signIn(*server, QString::fromUtf8(c.email));
        const QString userId = *device.session->app.userId();
        // An account set up by an older release: PBKDF2 over the user id, legacy count.
        crypto::KdfDescriptor pbkdf2{crypto::ALGO_PBKDF2_SHA256, userId.toUtf8(), crypto::PBKDF2_ITERATIONS_LEGACY, {}, {}, {}};
        const crypto::MasterKey key = crypto::deriveMasterKeyV2(PASSPHRASE, pbkdf2);
        const crypto::EncryptedEnvelope blob = crypto::createVerificationBlob(key.view());
        const QJsonObject record{{QStringLiteral("user_id"), userId},
                                 {QStringLiteral("encrypted_blob"), blob.ciphertext},
                                 {QStringLiteral("nonce"), blob.nonce},
                                 {QStringLiteral("kdf_algo"), c.algo},
                                 {QStringLiteral("kdf_salt"), c.salt},
                                 {QStringLiteral("kdf_iters"), QJsonValue::Null}};
        const sync::RestResult inserted = await(sync::insertKeyVerification(device.session->backend.rest(), record));
        ASSERT_TRUE(inserted.ok()) << inserted.error->message.toStdString();

        const keys::MasterKeyState state = device.loadState();
        EXPECT_EQ(state.kind, c.kind) << c.email;
        EXPECT_EQ(state.message, c.message) << c.email;
        // Only the legacy case can unlock. The key matching the one built here shows the client
        // re-derived it with PBKDF2 over the user id.
        if (c.kind == keys::MasterKeyState::Kind::Returning) {
            EXPECT_EQ(state.returning.descriptor.iterations, crypto::PBKDF2_ITERATIONS_LEGACY);
            const keys::MasterKeySubmitResult result = device.submit(state, PASSPHRASE);
            ASSERT_FALSE(result.error) << result.error->toStdString();
            EXPECT_TRUE(*device.session->app.masterKey() == key);
        }
    }
}

TEST_F(AccountTest, SignOutClearsTheDeviceButKeepsPreferences)
{
    Device device(*server);
    device.signIn(*server, QStringLiteral("leaving@example.org"));
    // The first-time submit stores the key and creates the welcome note, which is the one entry
    // counted next.
    ASSERT_FALSE(device.submit(device.loadState(), PASSPHRASE, PASSPHRASE).error);
    device.session->app.setEditorFontSize(19);
    // The notes switch and the font size are both set so the checks after sign-out can tell kept
    // preferences from cleared ones.
    device.session->preferences.setItem(shell::FEATURES_STORAGE_KEYS().notes, QStringLiteral("false"));
    ASSERT_EQ(device.entryCount(), 1);
    const QString sessionKey = device.session->backend.auth().storageKey();
    ASSERT_FALSE(device.session->preferences.getItem(sessionKey).isNull());

    // A sign-out chosen by the user removes the stored session, the key, the entries and the
    // feature switches. The editor font size survives.
    await(device.session->auth.signOut());

    EXPECT_FALSE(device.session->app.isAuthenticated());
    EXPECT_FALSE(device.session->app.hasMasterKey());
    EXPECT_FALSE(await(device.session->keyStore.getMasterKey()).has_value());
    EXPECT_EQ(device.entryCountOnDisk(), 0);
    // The preferences are read back from the file, as the next launch would read them.
    JsonPreferenceStorage onDisk(device.dir.filePath(QStringLiteral("preferences.json")));
    EXPECT_TRUE(onDisk.getItem(sessionKey).isNull());
    EXPECT_EQ(onDisk.getItem(QStringLiteral("penlet.editorFontSize")), QStringLiteral("19"));
    EXPECT_TRUE(onDisk.getItem(shell::FEATURES_STORAGE_KEYS().notes).isNull());

    // The next start finds no session.
    Device again(*server);
    EXPECT_FALSE(again.session->app.isAuthenticated());
}

TEST_F(AccountTest, RevokedRefreshTokenSignsOutAndKeepsWhatNeverReachedTheServer)
{
    // A manual clock lets the test move two hours ahead without waiting. That leaves the access
    // token expired, so getSession must refresh.
    ManualClock clock(QDateTime::currentDateTimeUtc());
    Device device(*server, clock);
    device.signIn(*server, QStringLiteral("revoked@example.org"));
    ASSERT_FALSE(device.submit(device.loadState(), PASSPHRASE, PASSPHRASE).error);
    ASSERT_EQ(device.entryCount(), 1);

    // Signing out everywhere from another device revokes this device's refresh token.
    Device other(*server);
    other.signIn(*server, QStringLiteral("revoked@example.org"));
    // This is the backend sign-out of the other device, not its AuthState flow.
    ASSERT_FALSE(await(other.session->backend.auth().signOut()).has_value());

    // The spy exists before the refresh, so a cleanup signal emitted while getSession runs is
    // still counted. Otherwise the test waits up to ten seconds for it.
    QSignalSpy cleaned(&device.session->auth, &account::AuthState::signedOutCleanupDone);
    clock.set(clock.now().addSecs(2 * 3600)); // the access token has expired
    const auto session = await(device.session->backend.auth().getSession());
    // The refresh is refused, so no session comes back and the device ends up signed out.
    EXPECT_FALSE(session.has_value());
    ASSERT_TRUE(cleaned.count() > 0 || cleaned.wait(10000));
    EXPECT_FALSE(device.session->app.isAuthenticated());
    EXPECT_FALSE(device.session->app.hasMasterKey());
    EXPECT_FALSE(await(device.session->keyStore.getMasterKey()).has_value());
    // The welcome note never reached the server: the session ended without the user signing out,
    // so the encrypted database stays for this account to continue with.
    EXPECT_EQ(device.entryCountOnDisk(), 1);
    // The preferences record whose database was kept, while the stored session itself is gone.
    EXPECT_FALSE(device.session->preferences.getItem(account::KEPT_DATABASE_OWNER_KEY).isEmpty());
    EXPECT_TRUE(device.session->preferences.getItem(device.session->backend.auth().storageKey()).isNull());
}

} // namespace
} // namespace penlet
