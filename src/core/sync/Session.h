#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace penlet::sync {

// A signed-in session exactly as the auth server sent it (stored unchanged, so every field it
// carries survives), with typed access to the parts the client uses.
class Session
{
public:
    // Reads a token response or a stored value. `nowSeconds` fills `expires_at` from `expires_in`
    // when the server left it out. Nothing when the access token, refresh token or expiry is
    // missing — such a value cannot be used or refreshed.
    static std::optional<Session> fromJson(QJsonObject object, qint64 nowSeconds);

    const QJsonObject& json() const { return m_json; }
    QString accessToken() const;
    QString refreshToken() const;
    qint64 expiresAt() const; // Unix seconds
    QString userId() const;
    QString email() const;

    bool operator==(const Session& other) const { return m_json == other.m_json; }

private:
    QJsonObject m_json;
};

} // namespace penlet::sync
