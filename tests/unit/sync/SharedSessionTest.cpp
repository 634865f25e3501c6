// Two auth clients over one storage stand for the app and penlet-cli on one data folder.
#include "FakeBackend.h"

#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/sync/AuthClient.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace penlet::sync::test {
namespace {

using penlet::test::await;

const QString USER_ID = QStringLiteral("00000000-0000-4000-8000-0000000000aa");

class SharedSessionTest : public ::testing::Test
{
protected:
    SharedSessionTest()
    {
        // Rotation as the server does it: each refresh token works once.
        backend.answerLater = true;
        backend.intercept = [this](const HttpRequest& r) -> std::optional<HttpResponse> {
            if (!r.url.path().endsWith(u"/auth/v1/token"))
                return std::nullopt;
            const QString token =
                QJsonDocument::fromJson(r.body).object().value(QStringLiteral("refresh_token")).toString();
            if (beforeAnswer)
                beforeAnswer(token);
            if (used.contains(token))
                return jsonResponse(
                    400, QJsonObject{
                             {QStringLiteral("error_code"), QStringLiteral("refresh_token_already_used")},
                             {QStringLiteral("msg"), QStringLiteral("Invalid Refresh Token: Already Used")}});
            used.insert(token);
            return jsonResponse(200, sessionJson(QStringLiteral("r%1").arg(++rotations), 3600));
        };
        storage.setItem(app.storageKey(), sessionText(QStringLiteral("r0"), 3600));
        await(app.initialize());
        await(cli.initialize());
    }

    QJsonObject sessionJson(const QString& refresh, qint64 secondsLeft) const
    {
        return {
            {QStringLiteral("access_token"), QString(QStringLiteral("access-") + refresh)},
            {QStringLiteral("refresh_token"), refresh},
            {QStringLiteral("expires_at"), static_cast<double>(clock.now().toSecsSinceEpoch() + secondsLeft)},
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), USER_ID}}}};
    }
    QString sessionText(const QString& refresh, qint64 secondsLeft) const
    {
        return QString::fromUtf8(
            QJsonDocument(sessionJson(refresh, secondsLeft)).toJson(QJsonDocument::Compact));
    }
    QString stored() const
    {
        const auto s = Session::fromJson(
            QJsonDocument::fromJson(storage.getItem(app.storageKey()).toUtf8()).object(), 0);
        return s ? s->refreshToken() : QString();
    }
    int tokenRequests() const { return backend.countRequests("POST", QStringLiteral("token")); }

    penlet::test::TempDir dir;
    MemoryPreferenceStorage storage;
    ManualClock clock;
    FakeBackend backend;
    QSet<QString> used;
    int rotations = 0;
    std::function<void(const QString&)> beforeAnswer;
    AuthClient app{backend, QStringLiteral("anon-key"), storage, clock};
    AuthClient cli{backend, QStringLiteral("anon-key"), storage, clock};
};

// Both hold the same token when it nears expiry: one refreshes, the other takes its session.
TEST_F(SharedSessionTest, ProcessesTakeTurnsAndGoOnWithTheRotatedSession)
{
    app.setSessionLockFile(dir.filePath(QStringLiteral("session.lock")));
    cli.setSessionLockFile(dir.filePath(QStringLiteral("session.lock")));
    QSignalSpy events(&cli, &AuthClient::authStateChanged);
    clock.advanceMs((3600 - 60) * 1000LL); // a minute left
    auto appRefresh = app.getSession();
    auto cliRefresh = cli.getSession();
    const std::optional<Session> a = await(std::move(appRefresh));
    const std::optional<Session> c = await(std::move(cliRefresh));
    ASSERT_TRUE(a && c);
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_EQ(a->refreshToken(), QStringLiteral("r1"));
    EXPECT_EQ(c->refreshToken(), QStringLiteral("r1"));
    EXPECT_EQ(stored(), QStringLiteral("r1"));
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.first().first().toString(), QStringLiteral("TOKEN_REFRESHED"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("session.lock"))));

    // Later the other one refreshes first; the app's own token is then used, so it reads the
    // stored session instead of asking with it.
    clock.advanceMs((3600 - 60) * 1000LL);
    ASSERT_FALSE(await(cli.refreshSession()).has_value());
    EXPECT_EQ(stored(), QStringLiteral("r2"));
    EXPECT_EQ(await(app.getSession())->refreshToken(), QStringLiteral("r2"));
    EXPECT_EQ(tokenRequests(), 2);
}

// A refusal of a token another process rotated meanwhile (it stored its session while this
// request was under way) is not the end of the session, even with the access token run out.
TEST_F(SharedSessionTest, ARefusalAfterAnotherProcessRotatedAdoptsItsSession)
{
    clock.advanceMs(3601 * 1000LL);
    beforeAnswer = [this](const QString& token) {
        if (token != u"r0")
            return;
        used.insert(token);
        storage.setItem(app.storageKey(), sessionText(QStringLiteral("other"), 3600));
    };
    QSignalSpy events(&app, &AuthClient::authStateChanged);
    EXPECT_FALSE(await(app.refreshSession()).has_value());
    ASSERT_TRUE(app.currentSession().has_value());
    EXPECT_EQ(app.currentSession()->refreshToken(), QStringLiteral("other"));
    EXPECT_EQ(stored(), QStringLiteral("other"));
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.first().first().toString(), QStringLiteral("TOKEN_REFRESHED"));

    // A refusal with nothing newer stored still ends the session, as before.
    beforeAnswer = {};
    used.insert(QStringLiteral("other"));
    clock.advanceMs(3601 * 1000LL);
    EXPECT_TRUE(await(app.refreshSession()).has_value());
    EXPECT_FALSE(app.currentSession().has_value());
    EXPECT_TRUE(storage.getItem(app.storageKey()).isNull());
}

} // namespace
} // namespace penlet::sync::test
