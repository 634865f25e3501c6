/*
 * Keeps one sign-in session with the backend's auth service. HTTP calls go through post().
 * Successful answers pass through adopt(), which stores and announces the session, while
 * dropSession() forgets it. Refreshes are funnelled through refreshSession(), which lets
 * concurrent callers share one in-flight future; refreshInTurn() then takes the optional lock file
 * and checks storage for a session another process already refreshed, and only then does
 * doRefresh() ask the server. A refused token is cached for a minute, and the shared m_alive flag
 * lets suspended coroutines see that the client was destroyed.
 */
#include "core/sync/AuthClient.h"

#include "core/common/AppIdentity.h"
#include "core/common/Clock.h"
#include "core/common/PreferenceStorage.h"
#include "core/common/SharedLockFile.h"

#include <QCoroFuture>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

namespace penlet::sync {

namespace {

// A session with fewer than 90 s left on its access token is refreshed before use.
constexpr qint64 EXPIRY_MARGIN_MS = 90 * 1000;
constexpr qint64 TICK_MS = 30 * 1000;
// With 30 s ticks, tick() refreshes once left / TICK_MS is at most 3, that is, when less than 120
// s remain. For example, 120000 ms gives 4 and waits, while 119999 ms gives 3 and refreshes.
constexpr qint64 TICK_THRESHOLD = 3;
constexpr qint64 REFUSAL_CACHED_MS = 60 * 1000;
// The lock is held for one refresh request (at most the transport's 30 s); a lock older than
// this was left by a process that hung or died.
constexpr int REFRESH_LOCK_STALE_MS = 45 * 1000;
// The wait is longer than the stale age, so a waiter keeps waiting past the point where a
// left-behind lock counts as stale.
constexpr int REFRESH_LOCK_WAIT_MS = 50 * 1000;
// Sent with every request and compared as text with the server's version header in authErrorFrom.
const QString API_VERSION = QStringLiteral("2024-01-01");

// No response at all (status 0) and the listed 5xx ranges count as passing trouble. doRefresh
// treats everything else as a refusal.
bool isRetryable(const BackendError& error)
{
    return error.status == 0 || (error.status >= 500 && error.status <= 504)
           || (error.status >= 520 && error.status <= 530);
}

QJsonObject parseObject(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Any body that is not a JSON object, including an empty one, reads as an empty object.
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

BackendError authErrorFrom(const HttpResponse& response)
{
    BackendError error;
    // Without a response, a policy refusal shows its own failure text and anything else gets the
    // generic fetch message. The details prefer the unreachable reason.
    if (!response.hasResponse()) {
        error.message = response.policyRefused ? response.failure : QStringLiteral("Failed to fetch");
        error.details = response.unreachable.isEmpty() ? response.failure : response.unreachable;
        return error;
    }
    error.status = response.status;
    const QJsonObject body = parseObject(response.body);
    for (const char* field : {"msg", "message", "error_description", "error"}) {
        const QJsonValue value = body.value(QLatin1String(field));
        if (value.isString()) {
            error.message = value.toString();
            break;
        }
    }
    // A missing header yields an empty string, which compares below the version, so the old
    // "error_code" field is read.
    const bool newFormat = QString::fromLatin1(response.header("x-supabase-api-version")) >= API_VERSION;
    if (newFormat && body.value(QStringLiteral("code")).isString())
        error.code = body.value(QStringLiteral("code")).toString();
    else if (body.value(QStringLiteral("error_code")).isString())
        error.code = body.value(QStringLiteral("error_code")).toString();
    if (error.message.isEmpty() && response.status >= 500)
        error.message = QStringLiteral("HTTP %1").arg(response.status);
    // This code overrides any message, so callers see the same text as the missing-session errors
    // below.
    if (error.code == u"session_not_found")
        error.message = QStringLiteral("Auth session missing!");
    return error;
}

AuthClient::AuthClient(HttpTransport& transport, const QString& apiKey, PreferenceStorage& storage,
                       const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_transport(transport)
    , m_apiKey(apiKey)
    , m_storage(storage)
    , m_clock(clock)
    , m_storageKey(storageKeyFor(transport.policy().backendUrl()))
{
    // One trailing slash is cut before "/auth/v1" is appended, so path "/" becomes "/auth/v1" and
    // "/base/" becomes "/base/auth/v1".
    m_authBase = transport.policy().backendUrl();
    m_authBase.setPath(m_authBase.path().chopped(m_authBase.path().endsWith(u'/') ? 1 : 0) + QStringLiteral("/auth/v1"));
    m_ticker.setInterval(static_cast<int>(TICK_MS));
    connect(&m_ticker, &QTimer::timeout, this, &AuthClient::tick);
}

// Coroutines keep their own copy of the flag, so after resuming they can tell the client is gone
// and leave its members alone.
AuthClient::~AuthClient()
{
    *m_alive = false;
}

QString AuthClient::storageKeyFor(const QUrl& backendUrl)
{
    return QStringLiteral("sb-%1-auth-token").arg(backendUrl.host().section(u'.', 0, 0));
}

qint64 AuthClient::nowMs() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

QCoro::Task<void> AuthClient::initialize()
{
    const QString stored = m_storage.getItem(m_storageKey);
    // A null value means nothing is stored. A stored value that does not parse is removed rather
    // than retried on each start.
    if (!stored.isNull()) {
        m_session = Session::fromJson(parseObject(stored.toUtf8()), nowMs() / 1000);
        if (!m_session)
            m_storage.removeItem(m_storageKey);
    }
    // The refresh runs before the ticker starts and before the announcement, so listeners get the
    // refreshed session.
    if (m_session && m_session->expiresAt() * 1000 - nowMs() < EXPIRY_MARGIN_MS) {
        auto refreshing = refreshSession();
        co_await refreshing;
    }
    m_ticker.start();
    Q_EMIT authStateChanged(QStringLiteral("INITIAL_SESSION"), m_session);
}

QCoro::Task<std::optional<Session>> AuthClient::getSession()
{
    if (m_session && m_session->expiresAt() * 1000 - nowMs() < EXPIRY_MARGIN_MS) {
        auto refreshing = refreshSession();
        co_await refreshing;
    }
    // A copy: QCoro 0.8 moves from any non-const lvalue handed to co_return, members included.
    std::optional<Session> copy = m_session;
    co_return copy;
}

QCoro::Task<HttpResponse> AuthClient::post(const QString& path, const QList<QPair<QString, QString>>& query,
                                           const QByteArray& body, const QString& bearer)
{
    QUrl url = m_authBase;
    url.setPath(url.path() + path);
    // The bearer is the API key for anonymous calls and the access token for sign-out.
    HttpRequest request{"POST", withQuery(url, query), {}, body};
    request.headers = {
        {"apikey", m_apiKey.toUtf8()},
        {"Authorization", "Bearer " + bearer.toUtf8()},
        {"X-Supabase-Api-Version", API_VERSION.toLatin1()},
        {"X-Client-Info", "penlet/" + identity::version().toLatin1()},
        {"Content-Type", "application/json;charset=UTF-8"},
    };
    auto sending = m_transport.send(std::move(request));
    HttpResponse response = co_await sending;
    co_return response;
}

QCoro::Task<std::optional<BackendError>> AuthClient::signInWithOtp(const QString& email, bool shouldCreateUser,
                                                                   const QString& redirectTo)
{
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("data"), QJsonObject()},
        {QStringLiteral("create_user"), shouldCreateUser},
        {QStringLiteral("gotrue_meta_security"), QJsonObject()},
        {QStringLiteral("code_challenge"), QJsonValue::Null},
        {QStringLiteral("code_challenge_method"), QJsonValue::Null},
    };
    QList<QPair<QString, QString>> query;
    // redirect_to is added only when given.
    if (!redirectTo.isEmpty())
        query.append({QStringLiteral("redirect_to"), redirectTo});
    auto sending = post(QStringLiteral("/otp"), query, QJsonDocument(body).toJson(QJsonDocument::Compact), m_apiKey);
    const HttpResponse response = co_await sending;
    // Only 200 counts as success; any other status becomes an error value.
    if (response.status != 200)
        co_return authErrorFrom(response);
    co_return std::nullopt;
}

QCoro::Task<std::optional<BackendError>> AuthClient::verifyOtp(const QString& email, const QString& token)
{
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("token"), token},
        {QStringLiteral("type"), QStringLiteral("email")},
        {QStringLiteral("gotrue_meta_security"), QJsonObject()},
    };
    auto sending = post(QStringLiteral("/verify"), {}, QJsonDocument(body).toJson(QJsonDocument::Compact), m_apiKey);
    const HttpResponse response = co_await sending;
    if (response.status != 200)
        co_return authErrorFrom(response);
    auto session = Session::fromJson(parseObject(response.body), nowMs() / 1000);
    // A 200 without a session that parses is still a failure, reported with the response status.
    if (!session)
        co_return BackendError{QStringLiteral("The server sent no usable session"), response.status, {}, {}, {}};
    adopt(std::move(*session), QStringLiteral("SIGNED_IN"));
    co_return std::nullopt;
}

QCoro::Task<std::optional<BackendError>> AuthClient::refreshSession()
{
    if (!m_session)
        co_return BackendError{QStringLiteral("Auth session missing!"), 400, {}, {}, {}};
    // The first caller publishes a future before awaiting, so callers arriving meanwhile await the
    // same result instead of sending a second request.
    if (!m_refreshing) {
        auto promise = std::make_shared<QPromise<std::optional<BackendError>>>();
        m_refreshing = promise->future();
        promise->start();
        // The promise lives in this coroutine frame, while m_refreshing is a member, so it is
        // reset only if the client still exists. Waiters are released either way.
        const std::shared_ptr<bool> alive = m_alive;
        auto refreshing = refreshInTurn();
        std::optional<BackendError> result = co_await refreshing;
        if (*alive)
            m_refreshing.reset();
        promise->addResult(result);
        promise->finish();
        co_return result;
    }
    QFuture<std::optional<BackendError>> shared = *m_refreshing;
    std::optional<BackendError> result = co_await shared;
    co_return result;
}

QCoro::Task<void> AuthClient::waitForRefresh()
{
    // Loops because a new refresh may have begun by the time the awaited one finishes.
    while (m_refreshing) {
        QFuture<std::optional<BackendError>> shared = *m_refreshing;
        co_await shared;
    }
}

QCoro::Task<std::optional<BackendError>> AuthClient::refreshInTurn()
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<SharedLockFile> lock;
    if (!m_lockPath.isEmpty()) {
        lock.emplace(m_lockPath, REFRESH_LOCK_STALE_MS);
        // Without the lock after the wait (a hung holder, an unwritable folder) it goes ahead
        // anyway: a refusal is still recovered from below.
        auto acquiring =
            lock->acquire(REFRESH_LOCK_WAIT_MS, [this, alive] { return !*alive || m_transport.isClosed(); });
        co_await acquiring;
        // The client may have been destroyed during the wait, so the error is returned without
        // reading any member.
        if (!*alive)
            co_return BackendError{QStringLiteral("Auth session missing!"), 400, {}, {}, {}};
    }
    if (!m_session)
        co_return BackendError{QStringLiteral("Auth session missing!"), 400, {}, {}, {}};
    // Another process may have refreshed while this one waited: its session is the one to use.
    if (adoptNewerStoredSession() && m_session->expiresAt() * 1000 - nowMs() >= EXPIRY_MARGIN_MS)
        co_return std::nullopt;
    // If a stored session was just adopted but still expires within the margin, its token is the
    // one refreshed.
    auto refreshing = doRefresh(m_session->refreshToken());
    std::optional<BackendError> result = co_await refreshing;
    co_return result;
}

bool AuthClient::adoptNewerStoredSession()
{
    if (!m_session)
        return false;
    // Storage is reloaded so that writes by other processes since the last read are seen.
    m_storage.reload();
    const QString stored = m_storage.getItem(m_storageKey);
    if (stored.isNull())
        return false;
    auto session = Session::fromJson(parseObject(stored.toUtf8()), nowMs() / 1000);
    // Only a parsable session of the same user, with a different refresh token and an expiry no
    // earlier than the current one, is taken. A stored copy of the session already held is
    // ignored.
    if (!session || session->refreshToken() == m_session->refreshToken() ||
        session->userId() != m_session->userId() || session->expiresAt() < m_session->expiresAt())
        return false;
    adopt(std::move(*session), QStringLiteral("TOKEN_REFRESHED"));
    return true;
}

// The token is taken by value, so it stays valid across the suspension while m_session may be
// replaced.
QCoro::Task<std::optional<BackendError>> AuthClient::doRefresh(QString refreshToken)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<BackendError> error;
    // A token refused less than a minute ago gets the cached error without a request.
    if (!m_failedRefreshToken.isEmpty() && refreshToken == m_failedRefreshToken
        && nowMs() - m_failedRefreshAtMs < REFUSAL_CACHED_MS) {
        error = m_failedRefreshError;
    } else {
        const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
        auto sending = post(QStringLiteral("/token"), {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}},
                            QJsonDocument(body).toJson(QJsonDocument::Compact), m_apiKey);
        const HttpResponse response = co_await sending;
        // The client was destroyed during the request, so the error is reported without touching
        // members or storage.
        if (!*alive)
            co_return authErrorFrom(response);
        if (response.status == 200) {
            if (auto session = Session::fromJson(parseObject(response.body), nowMs() / 1000)) {
                adopt(std::move(*session), QStringLiteral("TOKEN_REFRESHED"));
                co_return std::nullopt;
            }
            error = BackendError{QStringLiteral("The server sent no usable session"), response.status, {}, {}, {}};
        } else {
            error = authErrorFrom(response);
        }
    }
    // A refusal is not asked again with this token for a minute (a rate limit passes; a token that
    // is really gone is refused again); the session stays usable until its access token expires,
    // then it ends. Network trouble and server errors are tried again later.
    if (!isRetryable(*error)) {
        // Refused because another process sharing the storage rotated the token first: go on
        // with the session it stored rather than ending this one.
        if (m_session && m_session->refreshToken() == refreshToken && adoptNewerStoredSession())
            co_return std::nullopt;
        // The window starts at the first refusal of a token. A token refused at t = 0 and answered
        // from the cache at t = 30 s keeps its stamp at 0, so it is asked again from t = 60 s.
        if (m_failedRefreshToken != refreshToken || nowMs() - m_failedRefreshAtMs >= REFUSAL_CACHED_MS)
            m_failedRefreshAtMs = nowMs();
        m_failedRefreshToken = refreshToken;
        m_failedRefreshError = error;
        // The session ends only if it still carries the refused token and its access token has
        // already expired; before that it stays usable.
        if (m_session && m_session->refreshToken() == refreshToken && m_session->expiresAt() * 1000 <= nowMs()) {
            dropSession();
            Q_EMIT authStateChanged(QStringLiteral("SIGNED_OUT"), std::nullopt);
        }
    }
    co_return error;
}

QCoro::Task<std::optional<BackendError>> AuthClient::signOut()
{
    std::optional<BackendError> error;
    if (m_session) {
        auto sending = post(QStringLiteral("/logout"), {{QStringLiteral("scope"), QStringLiteral("global")}}, {},
                            m_session->accessToken());
        const HttpResponse response = co_await sending;
        // These statuses count as done, so no error is reported for them.
        const bool ignored = response.status == 204 || response.status == 200 || response.status == 401
                             || response.status == 403 || response.status == 404;
        if (!ignored)
            error = authErrorFrom(response);
    }
    // Unlike web clients, the local session goes even when the backend could not be told:
    // otherwise an offline sign-out would leave the device signed in after its data was wiped.
    dropSession();
    Q_EMIT authStateChanged(QStringLiteral("SIGNED_OUT"), std::nullopt);
    co_return error;
}

// Adopting clears the refusal cache because the new session brings a new token. The session is
// stored before the signal, so listeners and other processes find it saved.
void AuthClient::adopt(Session session, const QString& event)
{
    m_session = std::move(session);
    m_failedRefreshToken.clear();
    m_failedRefreshError.reset();
    m_storage.setItem(m_storageKey, QString::fromUtf8(QJsonDocument(m_session->json()).toJson(QJsonDocument::Compact)));
    Q_EMIT authStateChanged(event, m_session);
}

void AuthClient::dropSession()
{
    m_session.reset();
    m_storage.removeItem(m_storageKey);
}

void AuthClient::tick()
{
    // No refresh is started while one is in flight or when there is no session.
    if (!m_session || m_refreshing)
        return;
    const qint64 left = m_session->expiresAt() * 1000 - nowMs();
    if (left / TICK_MS <= TICK_THRESHOLD)
        [](AuthClient* self) -> QCoro::Task<void> {
            auto refreshing = self->refreshSession();
            co_await refreshing;
        }(this);
}

} // namespace penlet::sync
