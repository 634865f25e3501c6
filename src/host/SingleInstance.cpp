#include "host/SingleInstance.h"

#include "core/common/AppIdentity.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace penlet::host {
namespace {
constexpr int kWaitMs = 2000;
// An optional line between the tag and the message. The message starts with the working folder,
// an absolute path, so it never starts with this.
const QByteArray kTokenPrefix = QByteArrayLiteral("XDG_ACTIVATION_TOKEN=");
} // namespace

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent)
    , m_name(serverName(dataDir))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& dataDir)
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    const QString scope = user + u'\n' + QDir(dataDir).absolutePath();
    const QByteArray digest = QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    return identity::identifier() + QStringLiteral("-sim-") + QString::fromLatin1(digest);
}

QString SingleInstance::handOverMessage(const QString& workingDir, const QStringList& arguments)
{
    return (QStringList{workingDir} + arguments).join(u'|');
}

SingleInstance::Outcome SingleInstance::start(const QString& message, const QString& activationToken)
{
    QByteArray payload = QByteArray::number(kMessageTag) + '\n';
    if (!activationToken.isEmpty() && !activationToken.contains(u'\n'))
        payload += kTokenPrefix + activationToken.toUtf8() + '\n';
    payload += message.toUtf8();
    // Two copies starting at the same moment must not both decide to be first.
    QLockFile lock(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    lock.setStaleLockTime(10000);
    const bool locked = lock.tryLock(5000);
    if (handOver(payload))
        return Outcome::HandedOver;

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered: a socket left by a crashed copy is stale.
    QLocalServer::removeServer(m_name);
    if (!m_server->listen(m_name))
        qWarning() << "[penlet] single-instance guard could not listen:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    if (locked)
        lock.unlock();
    return Outcome::Primary;
}

bool SingleInstance::handOver(const QByteArray& payload)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write(payload);
    // flush() may already have written everything, in which case there is nothing left to wait for.
    socket.flush();
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kWaitMs))
            return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWaitMs);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] { buffer->append(socket->readAll()); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            const qsizetype newline = buffer->indexOf('\n');
            if (newline < 0 || buffer->left(newline).toInt() != kMessageTag)
                return; // not one of ours
            QByteArray rest = buffer->mid(newline + 1);
            QString token;
            if (rest.startsWith(kTokenPrefix)) {
                const qsizetype end = rest.indexOf('\n');
                if (end < 0)
                    return; // a token line always ends before the message
                token = QString::fromUtf8(rest.sliced(kTokenPrefix.size(), end - kTokenPrefix.size()));
                rest = rest.mid(end + 1);
            }
            Q_EMIT activationRequested(QString::fromUtf8(rest), token);
        });
    }
}

} // namespace penlet::host
