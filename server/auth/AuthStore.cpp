/*
 * Reads and writes the sign-in tables auth_users, auth_codes, auth_sessions and
 * auth_refresh_tokens through the shared Database, using one prepared statement with numbered
 * parameters per call. Users are looked up by email or id, and each email holds at most one
 * pending code hash. Sessions belong to users, and refresh tokens, kept only as hashes, belong to
 * sessions. No method opens a transaction; callers such as verify and refresh wrap them in one.
 */
#include "auth/AuthStore.h"

#include "storage/Database.h"
#include "util/Crypto.h"
#include "util/Time.h"

namespace penlet::server::auth {

AuthStore::AuthStore(Database& db) : m_db(db) {}

// Both user queries must select the same seven columns in this order, because the fields are read
// by position.
std::optional<User> AuthStore::readUser(const std::string& sql, const std::string& key)
{
    auto st = m_db.prepare(sql);
    st->bind(1, key);
    if (!st->step())
        return std::nullopt;
    User u;
    u.id = st->text(0);
    u.email = st->text(1);
    u.createdAt = st->text(2);
    u.updatedAt = st->text(3);
    u.emailConfirmedAt = st->text(4);
    u.lastSignInAt = st->text(5);
    u.codeSentAt = st->integer(6);
    st->reset();
    return u;
}

std::optional<User> AuthStore::userByEmail(const std::string& email)
{
    return readUser(
        "SELECT id, email, created_at, updated_at, email_confirmed_at, last_sign_in_at, code_sent_at "
        "FROM auth_users WHERE email = ?1",
        email);
}

std::optional<User> AuthStore::userById(const std::string& id)
{
    return readUser(
        "SELECT id, email, created_at, updated_at, email_confirmed_at, last_sign_in_at, code_sent_at "
        "FROM auth_users WHERE id = ?1",
        id);
}

User AuthStore::createUser(const std::string& email)
{
    User u;
    // code_sent_at is not inserted, so a new row takes the column's default.
    u.id = crypto::uuidV4();
    u.email = email;
    u.createdAt = time::isoNowMicros();
    u.updatedAt = u.createdAt;
    auto st =
        m_db.prepare("INSERT INTO auth_users (id, email, created_at, updated_at) VALUES (?1, ?2, ?3, ?4)");
    st->bind(1, u.id).bind(2, u.email).bind(3, u.createdAt).bind(4, u.updatedAt);
    st->step();
    return u;
}

void AuthStore::setCodeSentAt(const std::string& userId, std::int64_t when)
{
    auto st = m_db.prepare("UPDATE auth_users SET code_sent_at = ?2 WHERE id = ?1");
    st->bind(1, userId).bind(2, when);
    st->step();
}

void AuthStore::confirmSignIn(const std::string& userId)
{
    const std::string now = time::isoNowMicros();
    // COALESCE keeps the first confirmation time, while last_sign_in_at and updated_at move on
    // every sign-in.
    auto st = m_db.prepare("UPDATE auth_users SET email_confirmed_at = COALESCE(email_confirmed_at, ?2), "
                           "last_sign_in_at = ?2, updated_at = ?2 WHERE id = ?1");
    st->bind(1, userId).bind(2, now);
    st->step();
}

void AuthStore::storeCode(const std::string& email, const std::string& hash, std::int64_t expiresAt)
{
    auto st = m_db.prepare(
        "INSERT INTO auth_codes (email, code_hash, expires_at, failed_attempts) VALUES (?1, ?2, ?3, 0) "
        "ON CONFLICT (email) DO UPDATE SET code_hash = excluded.code_hash, "
        "expires_at = excluded.expires_at, failed_attempts = 0");
    st->bind(1, email).bind(2, SqlValue(Blob{hash})).bind(3, expiresAt);
    st->step();
}

std::optional<StoredCode> AuthStore::code(const std::string& email)
{
    auto st = m_db.prepare("SELECT code_hash, expires_at, failed_attempts FROM auth_codes WHERE email = ?1");
    st->bind(1, email);
    if (!st->step())
        return std::nullopt;
    StoredCode c;
    const auto v = st->value(0);
    // The hash is read back as a blob, matching how storeCode binds it; any other stored type
    // leaves the hash empty.
    if (const auto* b = std::get_if<Blob>(&v))
        c.hash = b->bytes;
    c.expiresAt = st->integer(1);
    c.failedAttempts = static_cast<int>(st->integer(2));
    st->reset();
    return c;
}

void AuthStore::recordFailedAttempt(const std::string& email)
{
    auto st = m_db.prepare("UPDATE auth_codes SET failed_attempts = failed_attempts + 1 WHERE email = ?1");
    st->bind(1, email);
    st->step();
}

void AuthStore::deleteCode(const std::string& email)
{
    auto st = m_db.prepare("DELETE FROM auth_codes WHERE email = ?1");
    st->bind(1, email);
    st->step();
}

std::string AuthStore::createSession(const std::string& userId)
{
    const std::string id = crypto::uuidV4();
    auto st = m_db.prepare("INSERT INTO auth_sessions (id, user_id, created_at) VALUES (?1, ?2, ?3)");
    // The session's created_at is stored in seconds, unlike the ISO text timestamps in auth_users.
    st->bind(1, id).bind(2, userId).bind(3, time::nowSeconds());
    st->step();
    return id;
}

bool AuthStore::sessionExists(const std::string& sessionId)
{
    auto st = m_db.prepare("SELECT 1 FROM auth_sessions WHERE id = ?1");
    st->bind(1, sessionId);
    const bool found = st->step();
    st->reset();
    return found;
}

std::int64_t AuthStore::sessionCreatedAt(const std::string& sessionId)
{
    auto st = m_db.prepare("SELECT created_at FROM auth_sessions WHERE id = ?1");
    st->bind(1, sessionId);
    // Returns 0 when no session with this id exists.
    const std::int64_t at = st->step() ? st->integer(0) : 0;
    st->reset();
    return at;
}

void AuthStore::deleteSession(const std::string& sessionId)
{
    auto st = m_db.prepare("DELETE FROM auth_sessions WHERE id = ?1");
    st->bind(1, sessionId);
    st->step();
}

void AuthStore::deleteSessionsOfUser(const std::string& userId, const std::string& exceptSessionId)
{
    // Passing an empty exception id deletes all of the user's sessions, because no generated id
    // equals "".
    auto st = m_db.prepare("DELETE FROM auth_sessions WHERE user_id = ?1 AND id <> ?2");
    st->bind(1, userId).bind(2, exceptSessionId);
    st->step();
}

void AuthStore::addRefreshToken(const std::string& sessionId, const std::string& tokenHash)
{
    auto st = m_db.prepare(
        "INSERT INTO auth_refresh_tokens (token_hash, session_id, created_at) VALUES (?1, ?2, ?3)");
    st->bind(1, SqlValue(Blob{tokenHash})).bind(2, sessionId).bind(3, time::nowSeconds());
    st->step();
}

std::optional<RefreshToken> AuthStore::refreshToken(const std::string& tokenHash)
{
    // The join on auth_sessions means that tokens of a deleted session are no longer found.
    auto st = m_db.prepare("SELECT t.session_id, s.user_id, t.used, t.used_at FROM auth_refresh_tokens t "
                           "JOIN auth_sessions s ON s.id = t.session_id WHERE t.token_hash = ?1");
    st->bind(1, SqlValue(Blob{tokenHash}));
    if (!st->step())
        return std::nullopt;
    RefreshToken t{st->text(0), st->text(1), st->integer(2) != 0, st->integer(3)};
    st->reset();
    return t;
}

bool AuthStore::markRefreshTokenUsed(const std::string& tokenHash)
{
    auto st = m_db.prepare(
        "UPDATE auth_refresh_tokens SET used = 1, used_at = ?2 WHERE token_hash = ?1 AND used = 0");
    st->bind(1, SqlValue(Blob{tokenHash})).bind(2, time::nowSeconds());
    st->step();
    return m_db.changes() == 1;
}

} // namespace penlet::server::auth
