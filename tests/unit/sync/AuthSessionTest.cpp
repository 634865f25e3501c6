/*
 * Tests how an auth session ends and what it leaves on the device, over a fake backend that
 * answers /auth/v1 requests beside the sync engine. The fixture joins AuthClient, AuthState,
 * AppStore and a SyncController on one preference store and local database; forwardAuth feeds
 * sign-in changes into the app store, and the sync pause lets AuthState suspend the controller and
 * wait for it before changing anything. Tests raise expectedCleanups before each sign-out and then
 * wait until that many signedOutCleanupDone signals have arrived.
 */
#include "EngineFixture.h"

#include "core/account/AuthState.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/session/AppStoreForwarding.h"
#include "core/shell/AppStore.h"
#include "core/store/SettingsRows.h"
#include "core/store/SyncBookkeeping.h"
#include "core/sync/AuthClient.h"
#include "core/sync/SyncController.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace penlet::sync::test {
namespace {

using penlet::test::await;

// A second account id, for signing in as someone other than USER.
const QString OTHER_USER = QStringLiteral("00000000-0000-4000-8000-0000000000bb");

// The auth client and state over the fake backend's /auth/v1, beside the engine and controller of
// the same device.
class AuthSessionTest : public EngineFixture
{
protected:
    // One store backs the app, the saved session and the record of a kept database.
    MemoryPreferenceStorage preferences;
    shell::AppStore app{preferences};
    AuthClient authClient{backend, QStringLiteral("anon-key"), preferences, clock};
    // The key access hands back no master key, and its second callback does nothing.
    account::AuthState auth{authClient, localDb, preferences,
                            account::AuthKeyAccess{[]() -> QCoro::Task<std::optional<crypto::MasterKey>> {
                                                       co_return std::nullopt;
                                                   },
                                                   []() -> QCoro::Task<void> { co_return; },
                                                   {}}};
    // Members are built in declaration order, so app exists before the controller is made from it;
    // controller is a reference to the owned object.
    std::unique_ptr<SyncController> owned = session::makeSyncController(engine, app, localDb, timers);
    SyncController& controller = *owned;
    // What /auth/v1/token answers: the refresh_token it was sent → a response.
    std::function<HttpResponse(const QString&)> tokenAnswer;

    AuthSessionTest()
    {
        // Token requests go to tokenAnswer with the refresh_token from the body, only once a test
        // sets it; verify returns an hour-long session for nextUser; logout answers 204; anything
        // else returns nullopt and falls to the backend's own handling.
        backend.intercept = [this](const HttpRequest& r) -> std::optional<HttpResponse> {
            const QString path = r.url.path();
            if (path.endsWith(u"/auth/v1/token") && tokenAnswer)
                return tokenAnswer(QJsonDocument::fromJson(r.body)
                                       .object()
                                       .value(QStringLiteral("refresh_token"))
                                       .toString());
            if (path.endsWith(u"/auth/v1/verify"))
                return jsonResponse(200, sessionJson(nextUser, 3600, QStringLiteral("fresh")));
            if (path.endsWith(u"/auth/v1/logout"))
                return jsonResponse(204, QJsonValue());
            return std::nullopt;
        };
        session::forwardAuth(auth, app, preferences);
        // AuthState suspends sync and waits for it before acting, then resumes it.
        auth.setSyncPause([this] { return controller.suspendAndWait(); }, [this] { controller.resume(); });
    }

    // expires_at is seconds since the epoch on the test clock, so secondsLeft counts from the
    // clock's current time.
    QJsonObject sessionJson(const QString& user, qint64 secondsLeft, const QString& refresh) const
    {
        return {
            {QStringLiteral("access_token"), QStringLiteral("access")},
            {QStringLiteral("refresh_token"), refresh},
            {QStringLiteral("expires_at"), static_cast<double>(clock.now().toSecsSinceEpoch() + secondsLeft)},
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), user}}}};
    }

    // Starts signed in as USER with `secondsLeft` on the access token.
    void startSignedIn(qint64 secondsLeft)
    {
        // The session is written where the client keeps it, so start() restores it signed in.
        preferences.setItem(
            authClient.storageKey(),
            QString::fromUtf8(QJsonDocument(sessionJson(USER, secondsLeft, QStringLiteral("r1")))
                                  .toJson(QJsonDocument::Compact)));
        await(auth.start());
        ASSERT_TRUE(app.isAuthenticated());
    }

    void signInAs(const QString& user)
    {
        nextUser = user;
        // verifyOtp yields a value only on failure, so an empty result means the sign-in took.
        ASSERT_FALSE(await(authClient.verifyOtp(QStringLiteral("a@example.org"), QStringLiteral("123456")))
                         .has_value());
        ASSERT_EQ(app.userId(), user);
        settleAuth();
    }

    // The refresh token is refused and the access token has run out: the session ends by itself.
    void sessionEnds()
    {
        tokenAnswer = [](const QString&) {
            return jsonResponse(
                400, QJsonObject{{QStringLiteral("error_code"), QStringLiteral("refresh_token_not_found")},
                                 {QStringLiteral("msg"),
                                  QStringLiteral("Invalid Refresh Token: Refresh Token Not Found")}});
        };
        // One second past expiry the access token is dead and the refresh is refused, so the
        // client signs out by itself.
        clock.set(QDateTime::fromSecsSinceEpoch(authClient.currentSession()->expiresAt() + 1, Qt::UTC));
        await(authClient.refreshSession());
        ASSERT_FALSE(app.isAuthenticated());
        settleAuth();
    }

    void settleAuth()
    {
        // qWait(0) lets queued events run; then it waits up to 10 s for an idle controller and
        // expectedCleanups signals.
        QTest::qWait(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clean(); }, 10000));
    }
    bool clean() const { return !controller.isBusy() && spy.count() >= expectedCleanups; }

    qint64 entryCount()
    {
        return onDb([](bridge::Connection& db) {
            return db.first(QStringLiteral("SELECT COUNT(*) AS n FROM entries"))
                ->value(QStringLiteral("n"))
                .toLongLong();
        });
    }
    // Empty when no database is kept for an account.
    QString keptFor() const { return preferences.getItem(account::KEPT_DATABASE_OWNER_KEY); }

    QString nextUser = USER;
    QSignalSpy spy{&auth, &account::AuthState::signedOutCleanupDone};
    int expectedCleanups = 0;
};

TEST_F(AuthSessionTest, ARefusedRefreshIsAskedAgainAfterAMinute)
{
    startSignedIn(100);
    int answered = 0;
    // The first token request is rate-limited with 429; later ones return a session with refresh
    // token r2.
    tokenAnswer = [&](const QString&) {
        if (answered++ == 0)
            return jsonResponse(
                429, QJsonObject{{QStringLiteral("msg"), QStringLiteral("Request rate limit reached")}});
        return jsonResponse(200, sessionJson(USER, 3600, QStringLiteral("r2")));
    };
    const auto tokenRequests = [&] { return backend.countRequests("POST", QStringLiteral("token")); };
    // A value means the refresh failed.
    EXPECT_TRUE(await(authClient.refreshSession()).has_value());
    EXPECT_TRUE(await(authClient.refreshSession()).has_value()); // within the minute: the refusal stands
    // One request only: the second call answered from the held refusal.
    EXPECT_EQ(tokenRequests(), 1);
    // After a full minute the client asks again and succeeds.
    clock.advanceMs(60000);
    EXPECT_FALSE(await(authClient.refreshSession()).has_value());
    EXPECT_EQ(tokenRequests(), 2);
    EXPECT_EQ(authClient.currentSession()->refreshToken(), QStringLiteral("r2"));
    EXPECT_TRUE(app.isAuthenticated());
}

// Only the user's own sign-out, or another account, clears entries that never reached the server.
TEST_F(AuthSessionTest, ASessionEndingOnItsOwnKeepsUnsyncedEntriesForTheSameAccount)
{
    startSignedIn(3600);
    const QString id = createNote(QStringLiteral("written offline"));

    expectedCleanups = 1;
    // The session ends by itself: the unpushed note stays and USER is recorded as its owner.
    sessionEnds();
    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(keptFor(), USER);

    signInAs(USER); // continues with it
    EXPECT_EQ(text(id), QStringLiteral("written offline"));
    // Signing back in as the owner clears the record.
    EXPECT_TRUE(keptFor().isEmpty());

    expectedCleanups = 2;
    sessionEnds();
    EXPECT_EQ(entryCount(), 1);
    expectedCleanups = 3; // another account: cleared before it is used
    signInAs(OTHER_USER);
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(keptFor().isEmpty());

    // With nothing unsynced, an ended session clears the device as before.
    createNote(QStringLiteral("synced"));
    // After the push nothing is unsynced, so the next ended session clears the entry.
    await(engine.pushDirtyEntries());
    expectedCleanups = 4;
    sessionEnds();
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(keptFor().isEmpty());

    // The user's own sign-out clears unsynced entries too.
    signInAs(USER);
    createNote(QStringLiteral("not synced"));
    expectedCleanups = 5;
    await(auth.signOut());
    settleAuth();
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(keptFor().isEmpty());
}

TEST_F(AuthSessionTest, SignOutWaitsForThePullInFlight)
{
    startSignedIn(3600);
    // A master key and an initialised database let the controller pull; the wait lets its first
    // sync finish.
    app.setMasterKey(crypto::MasterKey::fromBytes(key));
    await(app.initDb(localDb));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isBusy(); }, 10000));
    backend.entries().append(remoteRow(QStringLiteral("33333333-3333-4333-8333-333333333333"),
                                       QStringLiteral("the old account's"),
                                       QStringLiteral("2030-01-01T00:00:00.000Z")));
    // Every GET is held, so forceSync stops inside its pull with the remote row pending.
    backend.holdIf = [](const HttpRequest& r) { return r.method == "GET"; };
    auto running = controller.forceSync();
    ASSERT_TRUE(backend.waitForHeld());

    // Sign-out starts while the pull is held; holdIf is cleared before release so later requests
    // pass.
    auto signingOut = auth.signOut();
    backend.holdIf = nullptr;
    backend.release();
    await(std::move(signingOut));
    await(std::move(running));
    // After both finish the pulled row is gone and no entries_pulled_at setting remains.
    EXPECT_EQ(entryCount(), 0);
    EXPECT_FALSE(onDb([](bridge::Connection& db) {
                     return store::getSetting(db, QStringLiteral("entries_pulled_at"));
                 }).has_value());
}

} // namespace
} // namespace penlet::sync::test
