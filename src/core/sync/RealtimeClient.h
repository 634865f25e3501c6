#pragma once

#include "core/sync/NetworkPolicy.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

namespace penlet::sync {

// One database change as the feed announces it; `newRecord` is empty for a deletion.
struct RealtimeChange
{
    QString eventType; // "INSERT", "UPDATE" or "DELETE"
    QString table;
    QString commitTimestamp;
    QJsonObject newRecord;
    QJsonObject oldRecord;
};

struct PostgresChangesBinding
{
    QString event = QStringLiteral("*");
    QString schema = QStringLiteral("public");
    QString table;
    QString filter;
};

class RealtimeClient;

// A channel subscribed to database changes. Status: "SUBSCRIBED", "CHANNEL_ERROR", "TIMED_OUT",
// "CLOSED". A refused or dropped channel joins again after 1, 2, 5, 10, 10 … s.
class RealtimeChannel : public QObject
{
    Q_OBJECT

public:
    const QString& topic() const { return m_topic; }
    QString status() const { return m_status; }

Q_SIGNALS:
    void statusChanged(const QString& status, const QString& error);
    void change(const penlet::sync::RealtimeChange& change);

private:
    friend class RealtimeClient;
    RealtimeChannel(QString topic, PostgresChangesBinding binding, RealtimeClient* client);
    void setStatus(const QString& status, const QString& error = {});

    QString m_topic;
    PostgresChangesBinding m_binding;
    QString m_status = QStringLiteral("CLOSED");
    QString m_joinRef;
    QList<qint64> m_bindingIds;
    QTimer m_joinTimeout;
    QTimer m_rejoin;
    int m_attempts = 0;
    bool m_wanted = true;
};

// The realtime feed over one web socket (Phoenix channels, serializer 2.0.0): joins channels,
// beats every 25 s, reconnects after 1, 2, 5, 10, 10 … s, and passes new access tokens on.
class RealtimeClient : public QObject
{
    Q_OBJECT

public:
    RealtimeClient(const NetworkPolicy& policy, QString apiKey, QObject* parent = nullptr);
    ~RealtimeClient() override;

    // A channel "realtime:<name>" with one postgres-changes binding, joined now (or once the
    // socket is open). The client owns it.
    RealtimeChannel* subscribe(const QString& name, const PostgresChangesBinding& binding);
    // Leaves and deletes the channel; the socket closes with the last channel.
    void removeChannel(RealtimeChannel* channel);
    // Shut-down: leaves every channel, closes the socket at once and never connects again.
    void shutDown();
    // The user's access token (empty: the publishable key). Joined channels receive it at once.
    void setAuth(const QString& accessToken);

    void setHeartbeatIntervalMs(int ms) { m_heartbeat.setInterval(ms); }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    void connectedChanged(bool connected);

private:
    friend class RealtimeChannel;
    void connectSocket();
    void onConnected();
    void onDisconnected();
    void onMessage(const QString& text);
    void sendHeartbeat();
    void join(RealtimeChannel* channel);
    void scheduleRejoin(RealtimeChannel* channel);
    void send(const QJsonValue& joinRef, const QString& topic, const QString& event, const QJsonObject& payload,
              const QString& ref);
    QString nextRef();
    QString currentToken() const { return m_accessToken.isEmpty() ? m_apiKey : m_accessToken; }

    const NetworkPolicy& m_policy;
    QString m_apiKey;
    QString m_accessToken;
    QWebSocket m_socket;
    QTimer m_heartbeat;
    QTimer m_reconnect;
    QString m_pendingHeartbeat;
    int m_reconnectAttempts = 0;
    quint64 m_ref = 0;
    QList<QPointer<RealtimeChannel>> m_channels;
    QString m_lastError;
    bool m_closingOnPurpose = false;
    bool m_shutDown = false;
};

// Back-off of reconnects and rejoins: 1, 2, 5, 10, 10 … s.
int realtimeBackoffMs(int attempt);

} // namespace penlet::sync
