/*
 * Checks the backend address once when constructed and keeps its lowercased scheme, host and
 * effective port. allows() compares every later URL against these, and check() turns a refusal
 * into an Error. websocketBase() gives the same origin with its realtime scheme.
 */
#include "core/sync/NetworkPolicy.h"

#include "core/common/Error.h"

namespace penlet::sync {

namespace {

int effectivePort(const QUrl& url)
{
    const QString scheme = url.scheme();
    const int fallback = (scheme == u"https" || scheme == u"wss") ? 443 : 80;
    return url.port(fallback);
}

bool isLoopbackHost(const QString& host)
{
    // Only these two exact spellings count as loopback; callers lowercase the host first.
    return host == u"127.0.0.1" || host == u"localhost";
}

} // namespace

void NetworkPolicy::checkBackendUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // An address carrying user info is refused outright, whatever its scheme.
    const bool ok = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty()
                    && (scheme == u"https" || (scheme == u"http" && isLoopbackHost(url.host().toLower())));
    if (!ok)
        throw Error(QStringLiteral("Backend address must be https, or http on 127.0.0.1 or localhost: %1")
                        .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
}

NetworkPolicy::NetworkPolicy(const QUrl& backendUrl)
    : m_backend(backendUrl)
{
    checkBackendUrl(backendUrl);
    m_scheme = backendUrl.scheme().toLower();
    m_host = backendUrl.host().toLower();
    m_port = effectivePort(backendUrl);
}

bool NetworkPolicy::allows(const QUrl& url) const
{
    if (!url.isValid() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // For an https backend only https and wss pass; for an http backend only http and ws.
    const QString twin = m_scheme == u"https" ? QStringLiteral("wss") : QStringLiteral("ws");
    if (scheme != m_scheme && scheme != twin)
        return false;
    // Host and effective port must match too, so any path under the origin passes while another
    // port on the same host does not.
    return url.host().toLower() == m_host && effectivePort(url) == m_port;
}

void NetworkPolicy::check(const QUrl& url) const
{
    if (!allows(url))
        throw Error(QStringLiteral("Blocked by network policy: %1").arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
}

QUrl NetworkPolicy::websocketBase() const
{
    QUrl url = m_backend;
    // Host, port and path stay those of the backend; only the scheme changes.
    url.setScheme(m_scheme == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url;
}

} // namespace penlet::sync
