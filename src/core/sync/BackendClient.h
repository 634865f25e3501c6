#pragma once

#include "core/common/PreferenceStorage.h"

#include "core/sync/AuthClient.h"
#include "core/sync/HttpTransport.h"
#include "core/sync/RealtimeClient.h"
#include "core/sync/RestClient.h"

#include <QObject>

namespace penlet {
class Clock;
}

namespace penlet::sync {

// The one backend client of a run: auth, tables and realtime for the configured project, all
// behind the network policy. Tables and realtime use the signed-in user's token; realtime hears
// of every new token.
class BackendClient : public QObject
{
    Q_OBJECT

public:
    // Throws penlet::Error when the URL breaks the network policy.
    BackendClient(const QUrl& backendUrl, const QString& apiKey, PreferenceStorage& storage, const Clock& clock,
                  QObject* parent = nullptr);
    ~BackendClient() override;

    AuthClient& auth() { return m_auth; }
    RestClient& rest() { return m_rest; }
    RealtimeClient& realtime() { return m_realtime; }
    const NetworkPolicy& policy() const { return m_transport.policy(); }
    void setAnswerObserver(std::function<void(const HttpResponse&)> observer)
    {
        m_transport.setAnswerObserver(std::move(observer));
    }

    // Shut-down: cancels every request in flight and refuses new ones, closes the realtime feed
    // and stops refreshing the session. Those awaiting a request resume with a cancelled answer;
    // a refresh under way ends soon after (waitForRefresh()).
    void shutDown();

private:
    HttpTransport m_transport;
    AuthClient m_auth;
    RestClient m_rest;
    RealtimeClient m_realtime;
};

} // namespace penlet::sync
