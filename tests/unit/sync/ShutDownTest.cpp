// Closing while a request hangs: the request is cancelled, the run that made it ends as stopped,
// and nothing runs afterwards.
#include "EngineFixture.h"

#include "core/sync/SyncController.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace penlet::sync::test {
namespace {

using penlet::test::await;

// A coroutine, so it fits the engine context's session callback. It always yields a signed-in
// session for USER with a fixed expiry.
QCoro::Task<std::optional<Session>> signedInSession()
{
    const std::optional<Session> s =
        Session::fromJson(QJsonObject{{QStringLiteral("access_token"), QStringLiteral("token")},
                                      {QStringLiteral("refresh_token"), QStringLiteral("refresh")},
                                      {QStringLiteral("expires_at"), 4102444800.0},
                                      {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), USER}}}},
                          0);
    co_return s;
}

// A fixed token for the rest client's auth callback. The silent server never checks it.
QCoro::Task<QString> accessToken()
{
    co_return QStringLiteral("token");
}

// A server that accepts connections and never answers (the real one cannot be made to hang).
class ShutDownTest : public EngineFixture
{
protected:
    // Every accepted socket has its input drained and is never written to, so each request on it
    // hangs until cancelled or timed out.
    ShutDownTest()
    {
        QObject::connect(&silent, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = silent.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    // The property counts a connection once, however many reads its request takes.
                    if (!socket->property("asked").toBool())
                        ++requestsHeld;
                    socket->setProperty("asked", true);
                });
        });
    }

    QTcpServer silent;
    // Members start in declaration order, so the server is listening before url reads its port.
    bool listening = silent.listen(QHostAddress::LocalHost);
    int requestsHeld = 0;
    QUrl url{QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())};
    HttpTransport transport{NetworkPolicy(url)}; // the default 30 s transfer timeout
    RestClient silentRest{transport, QStringLiteral("anon-key"), [] { return accessToken(); }};
    SyncEngine silentEngine{SyncEngineContext{localDb, silentRest, [] { return signedInSession(); },
                                              [this] { return sharedKey(); }, clock}};
};

TEST_F(ShutDownTest, CancellingResumesTheSenderAtOnceAndRefusesLaterRequests)
{
    ASSERT_TRUE(listening);
    std::optional<HttpResponse> answer;
    // QCoro tasks start eagerly, so the request goes out here. The task is never awaited, and the
    // event-loop waits below drive it.
    auto sending = [](HttpTransport& t, QUrl u, std::optional<HttpResponse>& out) -> QCoro::Task<void> {
        auto request = t.send({"GET", u, {}, {}});
        out = co_await request;
    }(transport, url.resolved(QUrl(QStringLiteral("/rest/v1/x"))), answer);
    // The request must reach the server first, so that the cancel below hits a request in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsHeld == 1; }, 5000));
    // This resumes the suspended sender with a cancelled result that carries no HTTP response,
    // long before the transfer timeout.
    transport.cancelAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 1000));
    EXPECT_TRUE(answer->cancelled);
    EXPECT_FALSE(answer->hasResponse());

    // After cancelAll, a new send comes back cancelled without connecting, which the unchanged
    // count confirms after the short wait.
    const HttpResponse later =
        await(transport.send({"GET", url.resolved(QUrl(QStringLiteral("/rest/v1/y"))), {}, {}}));
    EXPECT_TRUE(later.cancelled);
    QTest::qWait(50);
    EXPECT_EQ(requestsHeld, 1);
}

TEST_F(ShutDownTest, ARunInFlightEndsAsStoppedWithoutAFailureOrALaterWrite)
{
    const QString id = createNote(QStringLiteral("not yet pushed"));
    SyncController controller(SyncControllerContext{silentEngine, localDb, timers});
    QSignalSpy finished(&controller, &SyncController::runFinished);
    QSignalSpy statuses(&controller, &SyncController::statusChanged);
    // With every condition true, the controller starts a run, whose first request the silent
    // server holds.
    controller.setConditions(SyncConditions{true, true, true, USER}); // starts a run
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsHeld == 1; }, 5000));
    ASSERT_TRUE(controller.isBusy());

    QElapsedTimer closing;
    closing.start();
    // shutDown stops the controller from starting anything new. cancelAll frees the hanging
    // request, and shutDownAndWait returns once that run has ended.
    controller.shutDown();
    transport.cancelAll();
    await(controller.shutDownAndWait());
    EXPECT_LT(closing.elapsed(), 5000); // far below the request's 30 s
    EXPECT_FALSE(controller.isBusy());
    // A stopped run emits no runFinished, and none of the reported statuses moves to offline or
    // error.
    EXPECT_EQ(finished.count(), 0);
    for (const QList<QVariant>& status : statuses)
        EXPECT_EQ(status.first().toString(), QStringLiteral("syncing"));

    // Nothing further is sent or written.
    QTest::qWait(100);
    EXPECT_EQ(requestsHeld, 1);
    EXPECT_FALSE(controller.periodicPending() || controller.retryPending());
    // The push never completed, so the note is still marked dirty.
    EXPECT_EQ(row(id)->syncStatus, QStringLiteral("dirty"));
}

} // namespace
} // namespace penlet::sync::test
