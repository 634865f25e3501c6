#pragma once

#include "core/common/PreferenceStorage.h"

#include "core/sync/BackendError.h"
#include "core/sync/HttpTransport.h"
#include "core/sync/Session.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace penlet {
class Clock;
}

namespace penlet::sync {

// The e-mail code sign-in of the backend: requests and verifies codes, keeps the session in
// preference storage under the key web clients use, refreshes it ahead of expiry and announces
// "INITIAL_SESSION", "SIGNED_IN", "TOKEN_REFRESHED" and "SIGNED_OUT". Every call answers with an
// error value instead of throwing.
class AuthClient : public QObject
{
    Q_OBJECT

public:
    AuthClient(HttpTransport& transport, const QString& apiKey, PreferenceStorage& storage, const Clock& clock,
               QObject* parent = nullptr);
    ~AuthClient() override;

    // "sb-<first label of the host>-auth-token", e.g. "sb-127-auth-token" for 127.0.0.1.
    static QString storageKeyFor(const QUrl& backendUrl);
    QString storageKey() const { return m_storageKey; }

    // Reads the stored session (an unusable one is removed), refreshes it when it is about to
    // expire, starts the refresh ticker and announces "INITIAL_SESSION".
    QCoro::Task<void> initialize();

    // The session as stored, without any network use.
    const std::optional<Session>& currentSession() const { return m_session; }
    // The session, refreshed first when less than 90 s of its access token remain.
    QCoro::Task<std::optional<Session>> getSession();

    QCoro::Task<std::optional<BackendError>> signInWithOtp(const QString& email, bool shouldCreateUser,
                                                           const QString& redirectTo);
    QCoro::Task<std::optional<BackendError>> verifyOtp(const QString& email, const QString& token);
    // Concurrent calls share one request. Processes sharing the storage take turns (the lock file,
    // when set) and go on with a session another one has stored since this one read it, instead
    // of refreshing a token that was already used.
    QCoro::Task<std::optional<BackendError>> refreshSession();
    // Serialises refreshes with other processes sharing the storage (penlet-cli beside the app).
    void setSessionLockFile(const QString& path) { m_lockPath = path; }
    // Returns once no refresh is in flight (shut-down waits for it before the client goes).
    QCoro::Task<void> waitForRefresh();
    // Revokes the sessions at the backend (scope "global"), then always forgets the local session
    // and announces "SIGNED_OUT"; the backend's failure, if any, is returned for logging.
    QCoro::Task<std::optional<BackendError>> signOut();

    void setAutoRefreshIntervalMs(int ms) { m_ticker.setInterval(ms); }
    void stopAutoRefresh() { m_ticker.stop(); }

Q_SIGNALS:
    void authStateChanged(const QString& event, const std::optional<penlet::sync::Session>& session);

private:
    QCoro::Task<std::optional<BackendError>> refreshInTurn();
    QCoro::Task<std::optional<BackendError>> doRefresh(QString refreshToken);
    // Takes the stored session when another process stored a newer one of the same user.
    bool adoptNewerStoredSession();
    QCoro::Task<HttpResponse> post(const QString& path, const QList<QPair<QString, QString>>& query,
                                   const QByteArray& body, const QString& bearer);
    void adopt(Session session, const QString& event);
    void dropSession();
    qint64 nowMs() const;
    void tick();

    HttpTransport& m_transport;
    QUrl m_authBase;
    QString m_apiKey;
    PreferenceStorage& m_storage;
    const Clock& m_clock;
    QString m_storageKey;
    std::optional<Session> m_session;
    std::optional<QFuture<std::optional<BackendError>>> m_refreshing;
    // A refusal is not asked again with the same token for a minute.
    QString m_failedRefreshToken;
    std::optional<BackendError> m_failedRefreshError;
    qint64 m_failedRefreshAtMs = 0;
    QTimer m_ticker;
    QString m_lockPath;
    // Cleared on destruction: a refresh still waiting for the lock then touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// How the auth server's failure reads: the message from "msg", "message", "error_description" or
// "error", the code from "code" (new format) or "error_code" (old format), the HTTP status.
BackendError authErrorFrom(const HttpResponse& response);

} // namespace penlet::sync
