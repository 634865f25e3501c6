/*
 * Runs KeyStore and QtKeychainStore against a live Secret Service. The fixture chains the real
 * keychain store through FailingCredentialStore into a KeyStore that also uses in-memory
 * preferences. Before each test it deletes the master-key entry and starts collecting Qt log
 * messages into g_log. The tests cover raw keychain commands, wiping of the secret's buffer,
 * storing the key and migrating a legacy preferences item. They also cover injected failures with
 * their log lines, malformed stored text, clearing the key and the desktop auto-lock calls.
 */
#include "FailingCredentialStore.h"

#include "core/common/MemoryPreferenceStorage.h"
#include "core/crypto/AutoLock.h"
#include "core/crypto/RecoveryPhrase.h"
#include "core/keys/KeyStore.h"
#include "core/keys/QtKeychainStore.h"
#include "support/Await.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using penlet::test::await;

// Runs inside tests/support/with-secret-service: a private, unlocked Secret Service.
namespace penlet::keys::test {
namespace {

// Holds every message logged while the handler is installed; SetUp clears it so each test sees
// only its own lines.
QStringList g_log;

void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log.append(message);
}

// Returns the thrown Error's message, or "<no error>" when fn returns normally; other exception
// types are not caught.
QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Error& error) {
        return error.message();
    }
    return u"<no error>"_s;
}

class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Secret Service keeps entries between tests, so a key stored by an earlier test is
        // removed first.
        await(real.keychainDelete(MASTER_KEY_ACCOUNT.toString()));
        g_log.clear();
        // Installed after the delete so the setup's own messages are not collected; TearDown
        // restores the previous handler.
        previous = qInstallMessageHandler(collect);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    QtMessageHandler previous = nullptr;
    // Declaration order matters: real is built before failing, which references it, and both
    // wrappers exist before store.
    QtKeychainStore real;
    FailingCredentialStore failing{real};
    MemoryPreferenceStorage preferences;
    KeyStore store{failing, preferences};
    // A fixed 32-byte key whose every byte is the same; phrase is its recovery-phrase text.
    const crypto::MasterKey key = crypto::MasterKey::fromBytes(QByteArray(32, '\x5a'));
    const QString phrase = crypto::masterKeyToRecoveryPhrase(key.view());
};

TEST_F(KeychainTest, CommandsAgainstTheSecretService)
{
    const QString account = u"penlet_test_account"_s;
    EXPECT_EQ(await(real.keychainGet(account)), std::nullopt);
    await(real.keychainDelete(account));
    await(real.keychainDelete(account)); // twice: both succeed
    await(real.keychainSet(account, u"first"_s));
    const QString astral = u"second \U0001F511 \u00e9"_s; // outside the BMP: a surrogate pair
    await(real.keychainSet(account, astral));
    EXPECT_EQ(await(real.keychainGet(account)), astral);
    await(real.keychainDelete(account));
    EXPECT_EQ(await(real.keychainGet(account)), std::nullopt);

    // Both an empty account name and a 513-character one are refused with a "keychain entry: "
    // error.
    EXPECT_TRUE(errorOf([&] { await(real.keychainSet(u""_s, u"x"_s)); }).startsWith(u"keychain entry: "_s));
    EXPECT_TRUE(errorOf([&] { await(real.keychainGet(QString(513, u'a'))); }).startsWith(u"keychain entry: "_s));
}

// The secret's own buffer is wiped once handed over, not a detached copy that leaves the
// original wherever the caller's reference still points.
TEST_F(KeychainTest, SetWipesTheBufferThatHeldTheSecret)
{
    const QString account = u"penlet_test_account"_s;
    // Copying from constData gives secret its own buffer; callersReference then shares that
    // buffer, so a wipe shows through it.
    QString secret(phrase.constData(), phrase.size()); // a buffer of its own
    const QString callersReference = secret;
    await(real.keychainSet(account, secret));
    // After the set, the shared buffer holds zero characters at the phrase's full length.
    EXPECT_EQ(callersReference, QString(phrase.size(), QChar(u'\0')));
    EXPECT_EQ(await(real.keychainGet(account)), phrase); // what was stored is whole
    await(real.keychainDelete(account));
}

TEST_F(KeychainTest, StoredKeyReadsBackAsItsRecoveryPhrase)
{
    preferences.setItem(LEGACY_MASTER_KEY_ITEM.toString(), phrase);
    await(store.storeMasterKey(key));
    const auto stored = await(real.keychainGet(MASTER_KEY_ACCOUNT.toString()));
    ASSERT_TRUE(stored);
    // 32 bytes in base64 need 11 groups of 4, so 44 characters, and the last group ends with one
    // padding '='.
    EXPECT_EQ(stored->size(), 44);
    EXPECT_TRUE(stored->endsWith(u'='));
    // Storing a key also removes the legacy preferences item.
    EXPECT_FALSE(preferences.contains(LEGACY_MASTER_KEY_ITEM.toString()));
    const auto read = await(store.getMasterKey());
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == key);
}

TEST_F(KeychainTest, ALegacyKeyMovesIntoTheCredentialStore)
{
    // An empty keychain with no legacy item reads as no key rather than an error.
    EXPECT_FALSE(await(store.getMasterKey()));
    preferences.setItem(LEGACY_MASTER_KEY_ITEM.toString(), phrase);
    const auto first = await(store.getMasterKey());
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first == key);
    EXPECT_FALSE(preferences.contains(LEGACY_MASTER_KEY_ITEM.toString()));
    // The migrated entry holds exactly the phrase text, and the second read is served from the
    // keychain.
    EXPECT_EQ(await(real.keychainGet(MASTER_KEY_ACCOUNT.toString())), phrase);
    const auto second = await(store.getMasterKey());
    ASSERT_TRUE(second);
    EXPECT_TRUE(*second == key);
}

TEST_F(KeychainTest, FailuresGiveTheirOutcomesAndFixedLogPhrases)
{
    const QString unavailable = KEYCHAIN_UNAVAILABLE.toString();

    // A failed set surfaces as the fixed KEYCHAIN_UNAVAILABLE text, while the log carries the
    // inner error.
    failing.failSet = true;
    EXPECT_EQ(errorOf([&] { await(store.storeMasterKey(key)); }), unavailable);
    EXPECT_TRUE(g_log.last().startsWith(u"[keystore] keychain persist failed keychain set: "_s));

    preferences.setItem(LEGACY_MASTER_KEY_ITEM.toString(), phrase);
    // A migration whose keychain write fails leaves the legacy item in place.
    EXPECT_EQ(errorOf([&] { await(store.getMasterKey()); }), unavailable);
    EXPECT_TRUE(g_log.last().startsWith(u"[keystore] keychain migration failed "_s));
    EXPECT_EQ(preferences.getItem(LEGACY_MASTER_KEY_ITEM.toString()), phrase); // stays for the next try
    failing.failSet = false;

    failing.failGet = true;
    // A failed read gives no key instead of throwing and is logged.
    EXPECT_FALSE(await(store.getMasterKey()));
    EXPECT_TRUE(g_log.last().startsWith(u"[keystore] keychain read failed keychain get: "_s));
    failing.failGet = false;

    failing.failDelete = true;
    // A failed delete passes the inner message on and stops before the legacy item is touched.
    EXPECT_TRUE(errorOf([&] { await(store.clearMasterKey()); }).startsWith(u"keychain delete: "_s));
    EXPECT_EQ(preferences.getItem(LEGACY_MASTER_KEY_ITEM.toString()), phrase); // nothing else happened
    failing.failDelete = false;

    // No log line may contain the phrase.
    for (const QString& line : std::as_const(g_log))
        EXPECT_FALSE(line.contains(phrase)) << "the key reached the log";
}

TEST_F(KeychainTest, AStoredTextThatIsNotAKeyFailsTheRead)
{
    // The three bad texts are text that is not base64, base64 of too few bytes, and the phrase's
    // first 40 characters followed by four padding characters. Each read must throw.
    for (const QString& bad : {u"not base64!"_s, u"AAAA"_s, QString(phrase.left(40) + u"===="_s)}) {
        SCOPED_TRACE(bad.toStdString());
        await(real.keychainSet(MASTER_KEY_ACCOUNT.toString(), bad));
        EXPECT_NE(errorOf([&] { await(store.getMasterKey()); }), u"<no error>"_s);
    }
    await(real.keychainDelete(MASTER_KEY_ACCOUNT.toString()));
    // A legacy item that is not a key also fails the read and is not copied into the keychain.
    preferences.setItem(LEGACY_MASTER_KEY_ITEM.toString(), u"AAAA"_s);
    EXPECT_NE(errorOf([&] { await(store.getMasterKey()); }), u"<no error>"_s);
    EXPECT_EQ(await(real.keychainGet(MASTER_KEY_ACCOUNT.toString())), std::nullopt); // never copied
}

TEST_F(KeychainTest, ClearRemovesEntryAndLegacyItemAndSucceedsWhenEmpty)
{
    // Clearing when nothing is stored succeeds.
    await(store.clearMasterKey());
    await(store.storeMasterKey(key));
    preferences.setItem(LEGACY_MASTER_KEY_ITEM.toString(), phrase);
    await(store.clearMasterKey());
    EXPECT_EQ(await(real.keychainGet(MASTER_KEY_ACCOUNT.toString())), std::nullopt);
    EXPECT_FALSE(preferences.contains(LEGACY_MASTER_KEY_ITEM.toString()));
    EXPECT_FALSE(await(store.getMasterKey()));
}

TEST(AutoLockTest, TheDesktopNeverLocks)
{
    bool locked = false;
    crypto::bumpLastActive();
    crypto::markSessionEnded();
    EXPECT_FALSE(crypto::shouldStartLocked());
    // On the desktop, a watcher with a zero delay never calls its callback before stop.
    auto watcher = crypto::startAutoLockWatcher([&] { locked = true; }, 0);
    watcher.stop();
    crypto::clearLockMetadata();
    EXPECT_FALSE(locked);
    // 900000 ms is 15 minutes × 60 s × 1000 ms.
    EXPECT_EQ(crypto::AUTO_LOCK_MS, 900000);
    EXPECT_EQ(crypto::DEFAULT_AUTO_LOCK_MINUTES, 15);
}

} // namespace
} // namespace penlet::keys::test
