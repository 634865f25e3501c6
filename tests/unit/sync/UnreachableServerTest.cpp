/*
 * Sends a request through HttpTransport to three local endpoints that cannot serve it and checks
 * how each failure is reported. The endpoints are a port just closed, a listener that never
 * replies, and one that answers a TLS hello with plain HTTP. Both error converters must give the
 * fixed fetch failure messages. readableMessage must name the server and the cause without the
 * word fetch, and isNetworkError must still recognise both that text and the exception's text.
 */
#include "core/sync/AuthClient.h"
#include "core/sync/BackendError.h"
#include "core/sync/HttpTransport.h"
#include "core/sync/RestClient.h"
#include "support/Await.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace penlet::sync {
namespace {

// A server that is down, one that never answers, and one that does not speak TLS: people read
// which server and why; code still finds its network phrase.
TEST(UnreachableServer, SaysWhichServerAndWhy)
{
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTcpServer plain; // answers a TLS hello with plain text
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = plain.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        });
    });
    // Listening and then leaving the scope frees the port, so connecting to it is refused.
    quint16 closedPort = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        closedPort = gone.serverPort();
    }
    const struct
    {
        const char* name;
        QString url;
        QString cause;
    } cases[] = {
        {"down", QStringLiteral("http://127.0.0.1:%1").arg(closedPort), QStringLiteral("(connection refused)")},
        {"silent", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), QStringLiteral("(no answer in time)")},
        {"not TLS", QStringLiteral("https://127.0.0.1:%1").arg(plain.serverPort()), QStringLiteral("(TLS failed: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTransport transport{NetworkPolicy(QUrl(c.url))};
        // A 300 ms timeout lets the silent server fail as no answer in time within the test.
        transport.setTimeoutMs(300);
        const HttpResponse response =
            penlet::test::await(transport.send({"GET", QUrl(c.url + QStringLiteral("/rest/v1/x")), {}, {}}));
        // No status or body at all, which is what routes both converters to their network-failure
        // messages.
        ASSERT_FALSE(response.hasResponse());
        const BackendError rest = restErrorFrom(response);
        EXPECT_EQ(rest.message, QStringLiteral("TypeError: Failed to fetch"));
        EXPECT_EQ(authErrorFrom(response).message, QStringLiteral("Failed to fetch"));
        // The readable text starts with the server's base URL and then gives the cause in
        // parentheses.
        const QString readable = readableMessage(rest);
        EXPECT_TRUE(readable.startsWith(QStringLiteral("The server at ") + c.url + QStringLiteral(" cannot be reached ")))
            << readable.toStdString();
        EXPECT_TRUE(readable.contains(c.cause)) << readable.toStdString();
        EXPECT_FALSE(readable.contains(QStringLiteral("fetch"), Qt::CaseInsensitive));
        EXPECT_TRUE(isNetworkError(readable));
        EXPECT_TRUE(isNetworkError(QString::fromUtf8(BackendFailure(rest).what())));
    }
    // A backend's own refusal reads as it came.
    const BackendError refused{QStringLiteral("permission denied"), 403, {}, QStringLiteral("row level security"), {}};
    EXPECT_EQ(readableMessage(refused), QStringLiteral("permission denied"));
}

} // namespace
} // namespace penlet::sync
