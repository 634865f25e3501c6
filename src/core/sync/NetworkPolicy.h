#pragma once

#include <QUrl>

namespace penlet::sync {

// The only place the client may connect to: the configured backend's origin over https (plain
// http only to 127.0.0.1 or localhost), and the matching wss/ws origin for realtime. Every
// request and socket is checked before it opens; anything else is refused with an error.
class NetworkPolicy
{
public:
    // Throws penlet::Error when `backendUrl` is not an acceptable backend address.
    explicit NetworkPolicy(const QUrl& backendUrl);

    bool allows(const QUrl& url) const;
    // Throws penlet::Error("Blocked by network policy: …") unless allows(url).
    void check(const QUrl& url) const;

    // The realtime twin of the backend origin (http → ws, https → wss).
    QUrl websocketBase() const;
    const QUrl& backendUrl() const { return m_backend; }

    static void checkBackendUrl(const QUrl& url);

private:
    QUrl m_backend;
    QString m_scheme;
    QString m_host;
    int m_port = -1;
};

} // namespace penlet::sync
