/*
 * Wires the auth, REST and realtime clients to one transport and its network policy. REST requests
 * fetch their token through getSession(), so a token close to expiry is refreshed first. Every
 * auth event hands the current access token, or an empty one when signed out, to realtime.
 */
#include "core/sync/BackendClient.h"

namespace penlet::sync {

BackendClient::BackendClient(const QUrl& backendUrl, const QString& apiKey, PreferenceStorage& storage,
                             const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_transport(NetworkPolicy(backendUrl))
    , m_auth(m_transport, apiKey, storage, clock)
    , m_rest(m_transport, apiKey,
             [this]() -> QCoro::Task<QString> {
                 auto reading = m_auth.getSession();
                 const std::optional<Session> session = co_await reading;
                 co_return session ? session->accessToken() : QString();
             })
    , m_realtime(m_transport.policy(), apiKey)
{
    connect(&m_auth, &AuthClient::authStateChanged, this,
            [this](const QString&, const std::optional<Session>& session) {
                m_realtime.setAuth(session ? session->accessToken() : QString());
            });
}

BackendClient::~BackendClient() = default;

// Auto-refresh stops first, then realtime closes and pending requests are cancelled.
void BackendClient::shutDown()
{
    m_auth.stopAutoRefresh();
    m_realtime.shutDown();
    m_transport.cancelAll();
}

} // namespace penlet::sync
