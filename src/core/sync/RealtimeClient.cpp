/*
 * Runs Phoenix channels over one web socket. subscribe() creates channels and opens the socket,
 * onConnected() joins every channel, onMessage() routes replies and change frames to the channel
 * whose topic matches, and onDisconnected() fails every channel and schedules a reconnect. Each
 * frame is a five-element array [joinRef, ref, topic, event, payload], and one counter supplies
 * the refs for heartbeats, joins and leaves. A channel's join ref ties frames to its current join.
 * Timers drive heartbeats, socket reconnects, join timeouts and per-channel rejoins, and each
 * back-off follows realtimeBackoffMs.
 */
#include "core/sync/RealtimeClient.h"

#include "core/common/Error.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace penlet::sync {

namespace {

// A beat still unanswered at the next tick closes the socket, so a dead link shows within about
// two intervals.
constexpr int HEARTBEAT_MS = 25000;
// A join with no reply in this time is left and retried after the back-off.
constexpr int JOIN_TIMEOUT_MS = 10000;

// Values arrive typed by column; turn the textual ones into JSON types like web clients do.
QJsonObject convertRecord(const QJsonArray& columns, const QJsonObject& record)
{
    // Copying the record first keeps columns that have no listed type, or a non-string value,
    // exactly as they arrived.
    QJsonObject out = record;
    for (const QJsonValue& c : columns) {
        const QString name = c.toObject().value(QStringLiteral("name")).toString();
        const QString type = c.toObject().value(QStringLiteral("type")).toString();
        const QJsonValue value = record.value(name);
        // Values that already arrive typed (numbers, nulls, objects) are left alone.
        if (!value.isString())
            continue;
        const QString text = value.toString();
        if (type == u"bool") {
            // Any text other than "t" or "true" becomes false.
            out.insert(name, text == u"t" || text == u"true");
        } else if (type == u"int2" || type == u"int4" || type == u"int8" || type == u"float4" || type == u"float8"
                   || type == u"numeric" || type == u"oid") {
            bool ok = false;
            const double number = text.toDouble(&ok);
            // Numeric text that does not parse stays the original string.
            if (ok)
                out.insert(name, number);
        } else if (type == u"json" || type == u"jsonb") {
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            // Text that does not parse as JSON stays a string.
            if (!doc.isNull())
                out.insert(name, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
        } else if (type == u"timestamp") {
            QString t = text;
            const qsizetype space = t.indexOf(u' ');
            // Only the first space becomes 'T', turning a space-separated date and time into ISO
            // form; types not listed here keep their text.
            if (space >= 0)
                t[space] = u'T';
            out.insert(name, t);
        }
    }
    return out;
}

} // namespace

int realtimeBackoffMs(int attempt)
{
    static constexpr int steps[] = {1000, 2000, 5000, 10000};
    // Attempts are clamped to 0..3: attempt 0 waits 1000 ms, attempt 2 waits 5000 ms, attempt 7
    // waits 10000 ms and attempt -1 waits 1000 ms.
    return steps[std::min(std::max(attempt, 0), 3)];
}

RealtimeChannel::RealtimeChannel(QString topic, PostgresChangesBinding binding, RealtimeClient* client)
    : QObject(client)
    , m_topic(std::move(topic))
    , m_binding(std::move(binding))
{
    // Both timers are single-shot: each failed join arms them once, and the next failure arms them
    // again.
    m_joinTimeout.setSingleShot(true);
    m_joinTimeout.setInterval(JOIN_TIMEOUT_MS);
    m_rejoin.setSingleShot(true);
    // On timeout the pending join is left under its join ref. The channel then reports TIMED_OUT
    // and a rejoin is scheduled with back-off.
    connect(&m_joinTimeout, &QTimer::timeout, this, [this, client] {
        client->send(m_joinRef, m_topic, QStringLiteral("phx_leave"), {}, client->nextRef());
        setStatus(QStringLiteral("TIMED_OUT"));
        client->scheduleRejoin(this);
    });
    // join() does nothing when the channel is no longer wanted or the socket is down, so a late
    // timer tick is harmless.
    connect(&m_rejoin, &QTimer::timeout, this, [this, client] { client->join(this); });
}

void RealtimeChannel::setStatus(const QString& status, const QString& error)
{
    // The status is stored before the signal goes out, so handlers that read status() see the new
    // value.
    m_status = status;
    Q_EMIT statusChanged(status, error);
}

RealtimeClient::RealtimeClient(const NetworkPolicy& policy, QString apiKey, QObject* parent)
    : QObject(parent)
    , m_policy(policy)
    , m_apiKey(std::move(apiKey))
{
    // The heartbeat repeats; the reconnect timer is single-shot and is armed again by each
    // disconnect.
    m_heartbeat.setInterval(HEARTBEAT_MS);
    m_reconnect.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, &RealtimeClient::sendHeartbeat);
    connect(&m_reconnect, &QTimer::timeout, this, &RealtimeClient::connectSocket);
    connect(&m_socket, &QWebSocket::connected, this, &RealtimeClient::onConnected);
    connect(&m_socket, &QWebSocket::disconnected, this, &RealtimeClient::onDisconnected);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &RealtimeClient::onMessage);
}

RealtimeClient::~RealtimeClient()
{
    // Marked as intended and cut off from the socket's signals before the abort, so onDisconnected
    // neither runs during destruction nor schedules a reconnect.
    m_closingOnPurpose = true;
    m_socket.disconnect(this);
    m_socket.abort();
}

QString RealtimeClient::nextRef()
{
    // Pre-increment makes the first ref "1"; refs stay unique for the client's lifetime, across
    // reconnects.
    return QString::number(++m_ref);
}

RealtimeChannel* RealtimeClient::subscribe(const QString& name, const PostgresChangesBinding& binding)
{
    // The client is the parent, so the channel is deleted with the client if it was not removed
    // earlier.
    auto* channel = new RealtimeChannel(QStringLiteral("realtime:") + name, binding, this);
    m_channels.append(channel);
    // With the socket open the channel joins now; otherwise onConnected() joins it. A socket that
    // is already connecting, or a reconnect that is already pending, is left to finish.
    if (isConnected())
        join(channel);
    else if (m_socket.state() == QAbstractSocket::UnconnectedState && !m_reconnect.isActive())
        connectSocket();
    return channel;
}

void RealtimeClient::removeChannel(RealtimeChannel* channel)
{
    if (!channel)
        return;
    // Clearing m_wanted first stops any later join() or scheduleRejoin() from reviving the
    // channel.
    channel->m_wanted = false;
    channel->m_joinTimeout.stop();
    channel->m_rejoin.stop();
    // A leave is sent only under a current join ref; after a disconnect the ref is empty and
    // nothing is left to leave.
    if (isConnected() && !channel->m_joinRef.isEmpty())
        send(channel->m_joinRef, channel->m_topic, QStringLiteral("phx_leave"), {}, nextRef());
    m_channels.removeAll(channel);
    channel->setStatus(QStringLiteral("CLOSED"));
    // deleteLater rather than delete lets a caller still inside one of this channel's signal
    // handlers return first.
    channel->deleteLater();
    if (m_channels.isEmpty()) {
        // Marked as intended so that onDisconnected does not schedule a reconnect for this close.
        m_closingOnPurpose = true;
        m_heartbeat.stop();
        m_reconnect.stop();
        m_socket.close();
    }
}

void RealtimeClient::shutDown()
{
    m_shutDown = true;
    // Iterates over a copy because removeChannel removes entries from m_channels.
    const QList<QPointer<RealtimeChannel>> channels = m_channels;
    for (const auto& channel : channels)
        removeChannel(channel);
    // Set again after the loop, because with no channels the loop never reaches the closing branch
    // of removeChannel.
    m_closingOnPurpose = true;
    m_heartbeat.stop();
    m_reconnect.stop();
    // abort drops the socket at once rather than waiting for a closing handshake.
    m_socket.abort();
}

void RealtimeClient::setAuth(const QString& accessToken)
{
    // An unchanged token sends nothing.
    if (accessToken == m_accessToken)
        return;
    m_accessToken = accessToken;
    // While disconnected only the stored token changes; the next phx_join carries it through
    // currentToken().
    if (!isConnected())
        return;
    for (const auto& channel : std::as_const(m_channels)) {
        if (!channel)
            continue;
        // Joined channels get an access_token frame under their join ref. A channel waiting on a
        // rejoin joins at once. Any other channel is left as it is.
        if (channel->m_status == u"SUBSCRIBED") {
            send(channel->m_joinRef, channel->m_topic, QStringLiteral("access_token"),
                 {{QStringLiteral("access_token"), currentToken()}}, nextRef());
        } else if (channel->m_rejoin.isActive()) {
            // Refused or ended, likely for its old token: the new one may be accepted now.
            channel->m_rejoin.stop();
            join(channel);
        }
    }
}

void RealtimeClient::connectSocket()
{
    // After shutDown no socket opens again, including from the reconnect timer.
    if (m_shutDown)
        return;
    QUrl url = m_policy.websocketBase();
    QString path = url.path();
    // The trailing slash is dropped so that a base path of "/" or "/x/" gives
    // "/realtime/v1/websocket" or "/x/realtime/v1/websocket" without a double slash.
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/realtime/v1/websocket"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("apikey"), m_apiKey);
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("2.0.0"));
    url.setQuery(query);
    // The assembled URL is checked again. On refusal only lastError is set: the socket never
    // changes state, so no reconnect follows.
    if (!m_policy.allows(url)) {
        // The query is removed from the message so that the api key does not appear in it.
        m_lastError = QStringLiteral("Blocked by network policy: %1").arg(url.toDisplayString(QUrl::RemoveQuery));
        return;
    }
    // Cleared so that a drop of this connection does schedule a reconnect.
    m_closingOnPurpose = false;
    m_socket.open(url);
}

void RealtimeClient::onConnected()
{
    // A successful connect restarts the reconnect back-off at 1 s and forgets any beat that was
    // sent on the previous socket.
    m_reconnectAttempts = 0;
    m_pendingHeartbeat.clear();
    m_heartbeat.start();
    Q_EMIT connectedChanged(true);
    for (const auto& channel : std::as_const(m_channels)) {
        if (channel)
            join(channel);
    }
}

void RealtimeClient::onDisconnected()
{
    m_heartbeat.stop();
    // Taken from the socket so that lastError() explains the drop.
    m_lastError = m_socket.errorString();
    Q_EMIT connectedChanged(false);
    for (const auto& channel : std::as_const(m_channels)) {
        if (!channel)
            continue;
        channel->m_joinTimeout.stop();
        channel->m_rejoin.stop();
        // Join refs of the old socket mean nothing on the next one, and removeChannel sends no
        // leave without one.
        channel->m_joinRef.clear();
        // A channel that is CLOSED and no longer wanted stays CLOSED; every other channel reports
        // CHANNEL_ERROR.
        if (channel->m_status != u"CLOSED" || channel->m_wanted)
            channel->setStatus(QStringLiteral("CHANNEL_ERROR"), QStringLiteral("socket closed"));
    }
    // Nothing reconnects after an intended close or with no channels left. Channels rejoin through
    // onConnected, since their own timers were stopped above.
    if (m_closingOnPurpose || m_channels.isEmpty())
        return;
    // Each drop with no successful connect in between lengthens the wait: 1, 2, 5, then 10 s.
    m_reconnect.start(realtimeBackoffMs(m_reconnectAttempts++));
}

void RealtimeClient::sendHeartbeat()
{
    // m_pendingHeartbeat holds the ref of the last beat until its phx_reply arrives.
    if (!m_pendingHeartbeat.isEmpty()) {
        // The last beat went unanswered: the connection is dead even if the socket does not know.
        m_socket.close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("heartbeat timeout"));
        return;
    }
    m_pendingHeartbeat = nextRef();
    send(QJsonValue::Null, QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, m_pendingHeartbeat);
}

void RealtimeClient::join(RealtimeChannel* channel)
{
    // Unwanted channels and a closed socket are skipped, so a stale rejoin timer can neither
    // revive a removed channel nor send on a dead socket.
    if (!channel || !channel->m_wanted || !isConnected())
        return;
    QJsonObject binding{{QStringLiteral("event"), channel->m_binding.event},
                        {QStringLiteral("schema"), channel->m_binding.schema},
                        {QStringLiteral("table"), channel->m_binding.table}};
    if (!channel->m_binding.filter.isEmpty())
        binding.insert(QStringLiteral("filter"), channel->m_binding.filter);
    // Broadcast and presence are turned off. Only the one postgres_changes binding is requested,
    // and the reply must echo it back.
    const QJsonObject config{
        {QStringLiteral("broadcast"), QJsonObject{{QStringLiteral("ack"), false}, {QStringLiteral("self"), false}}},
        {QStringLiteral("presence"), QJsonObject{{QStringLiteral("key"), QString()}, {QStringLiteral("enabled"), false}}},
        {QStringLiteral("postgres_changes"), QJsonArray{binding}},
        {QStringLiteral("private"), false},
    };
    // The join ref doubles as the phx_join message ref, so the join's reply is recognised by ref
    // == m_joinRef.
    channel->m_joinRef = nextRef();
    channel->m_joinTimeout.start();
    send(channel->m_joinRef, channel->m_topic, QStringLiteral("phx_join"),
         {{QStringLiteral("config"), config}, {QStringLiteral("access_token"), currentToken()}}, channel->m_joinRef);
}

void RealtimeClient::scheduleRejoin(RealtimeChannel* channel)
{
    // The per-channel attempt count resets only on a successful subscribe, so repeated refusals
    // climb to a 10 s wait.
    if (channel->m_wanted)
        channel->m_rejoin.start(realtimeBackoffMs(channel->m_attempts++));
}

void RealtimeClient::send(const QJsonValue& joinRef, const QString& topic, const QString& event,
                          const QJsonObject& payload, const QString& ref)
{
    // An empty join ref goes out as null, as the heartbeat's does.
    const QJsonArray frame{joinRef.isString() && joinRef.toString().isEmpty() ? QJsonValue(QJsonValue::Null) : joinRef,
                           ref, topic, event, payload};
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void RealtimeClient::onMessage(const QString& text)
{
    // Invalid JSON or a non-array parses to an empty array, which the size check drops.
    const QJsonArray frame = QJsonDocument::fromJson(text.toUtf8()).array();
    if (frame.size() != 5)
        return;
    const QJsonValue joinRef = frame.at(0);
    const QString ref = frame.at(1).toString();
    const QString topic = frame.at(2).toString();
    const QString event = frame.at(3).toString();
    const QJsonObject payload = frame.at(4).toObject();

    if (topic == u"phoenix") {
        // Only the reply to the latest beat clears it; a reply to an older ref leaves the beat
        // pending.
        if (event == u"phx_reply" && ref == m_pendingHeartbeat)
            m_pendingHeartbeat.clear();
        return;
    }
    RealtimeChannel* channel = nullptr;
    // If several channels share a topic, the last one in the list wins.
    for (const auto& c : std::as_const(m_channels)) {
        if (c && c->m_topic == topic)
            channel = c;
    }
    if (!channel)
        return;
    // Frames of an earlier join of this channel are stale.
    if (joinRef.isString() && joinRef.toString() != channel->m_joinRef)
        return;

    // Frames that reach this point carry this join's ref or a null one. A reply answers the join
    // only when its ref is the join ref.
    if (event == u"phx_reply" && ref == channel->m_joinRef) {
        channel->m_joinTimeout.stop();
        const QJsonObject response = payload.value(QStringLiteral("response")).toObject();
        // A refusal reports the server's reason and rejoins after the back-off; setAuth rejoins at
        // once when a new token arrives.
        if (payload.value(QStringLiteral("status")).toString() != u"ok") {
            channel->setStatus(QStringLiteral("CHANNEL_ERROR"), response.value(QStringLiteral("reason")).toString());
            scheduleRejoin(channel);
            return;
        }
        const QJsonArray echoed = response.value(QStringLiteral("postgres_changes")).toArray();
        const QJsonObject mine = echoed.isEmpty() ? QJsonObject() : echoed.first().toObject();
        // Exactly one echoed binding must equal this one in event, schema, table and filter. An
        // absent filter reads as empty and matches an empty binding filter.
        const bool matches = echoed.size() == 1
                             && mine.value(QStringLiteral("event")).toString() == channel->m_binding.event
                             && mine.value(QStringLiteral("schema")).toString() == channel->m_binding.schema
                             && mine.value(QStringLiteral("table")).toString() == channel->m_binding.table
                             && mine.value(QStringLiteral("filter")).toString() == channel->m_binding.filter;
        if (!matches) {
            // On a mismatch the channel is left and no rejoin is scheduled; it stays in
            // CHANNEL_ERROR until the next reconnect joins it again or it is removed.
            send(channel->m_joinRef, channel->m_topic, QStringLiteral("phx_leave"), {}, nextRef());
            channel->setStatus(QStringLiteral("CHANNEL_ERROR"),
                               QStringLiteral("mismatch between server and client bindings for postgres changes"));
            return;
        }
        // This server-assigned id is what later postgres_changes frames list in their "ids".
        channel->m_bindingIds = {mine.value(QStringLiteral("id")).toInteger()};
        // Reset so that a later failure backs off from 1 s again.
        channel->m_attempts = 0;
        channel->setStatus(QStringLiteral("SUBSCRIBED"));
    } else if (event == u"postgres_changes") {
        const QJsonObject data = payload.value(QStringLiteral("data")).toObject();
        bool forUs = false;
        for (const QJsonValue& id : payload.value(QStringLiteral("ids")).toArray())
            forUs = forUs || channel->m_bindingIds.contains(id.toInteger());
        const QString type = data.value(QStringLiteral("type")).toString();
        // "*" accepts every type; otherwise the names are compared without case, so a binding for
        // "insert" matches "INSERT".
        const bool eventMatches = channel->m_binding.event == u"*" || channel->m_binding.event.compare(type, Qt::CaseInsensitive) == 0;
        if (!forUs || !eventMatches)
            return;
        const QJsonArray columns = data.value(QStringLiteral("columns")).toArray();
        RealtimeChange change;
        change.eventType = type;
        change.table = data.value(QStringLiteral("table")).toString();
        change.commitTimestamp = data.value(QStringLiteral("commit_timestamp")).toString();
        // An INSERT fills only newRecord, a DELETE only oldRecord, and an UPDATE both.
        if (type == u"INSERT" || type == u"UPDATE")
            change.newRecord = convertRecord(columns, data.value(QStringLiteral("record")).toObject());
        if (type == u"UPDATE" || type == u"DELETE")
            change.oldRecord = convertRecord(columns, data.value(QStringLiteral("old_record")).toObject());
        Q_EMIT channel->change(change);
    } else if (event == u"phx_close") {
        // The server ended a channel this client still wants (its token expired or was refused):
        // join again after the back-off, or at once when a new token arrives.
        channel->m_joinRef.clear();
        // With the join ref cleared, later frames from the ended join fail the stale check, and
        // removeChannel sends no leave.
        channel->m_joinTimeout.stop();
        channel->setStatus(QStringLiteral("CLOSED"));
        scheduleRejoin(channel);
    } else if (event == u"phx_error") {
        // Handled like phx_close, but reported as an error; the cleared ref makes frames of the
        // failed join stale.
        channel->m_joinRef.clear();
        channel->setStatus(QStringLiteral("CHANNEL_ERROR"), QStringLiteral("channel error"));
        scheduleRejoin(channel);
    }
}

} // namespace penlet::sync
