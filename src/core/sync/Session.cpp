/*
 * Wraps the auth server's session object. fromJson() checks that it is usable and fills a missing
 * expiry. The accessors read their field from the stored object on each call.
 */
#include "core/sync/Session.h"

namespace penlet::sync {

std::optional<Session> Session::fromJson(QJsonObject object, qint64 nowSeconds)
{
    // Fills in only when expires_at is not a number and expires_in is: nowSeconds 1000 and
    // expires_in 3600 give 4600.
    if (!object.value(QStringLiteral("expires_at")).isDouble() && object.value(QStringLiteral("expires_in")).isDouble())
        object.insert(QStringLiteral("expires_at"),
                      static_cast<double>(nowSeconds + object.value(QStringLiteral("expires_in")).toInteger()));
    // An empty token string counts as missing.
    const bool usable = !object.value(QStringLiteral("access_token")).toString().isEmpty()
                        && !object.value(QStringLiteral("refresh_token")).toString().isEmpty()
                        && object.value(QStringLiteral("expires_at")).isDouble();
    if (!usable)
        return std::nullopt;
    Session session;
    session.m_json = std::move(object);
    return session;
}

QString Session::accessToken() const
{
    return m_json.value(QStringLiteral("access_token")).toString();
}

QString Session::refreshToken() const
{
    return m_json.value(QStringLiteral("refresh_token")).toString();
}

qint64 Session::expiresAt() const
{
    return m_json.value(QStringLiteral("expires_at")).toInteger();
}

QString Session::userId() const
{
    // A missing user object, or one without an id, reads as an empty string.
    return m_json.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
}

QString Session::email() const
{
    return m_json.value(QStringLiteral("user")).toObject().value(QStringLiteral("email")).toString();
}

} // namespace penlet::sync
