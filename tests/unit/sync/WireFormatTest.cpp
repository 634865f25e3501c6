/*
 * Pins the wire format of the REST and auth clients: percent-encoding of query components, and how
 * select and upsert requests become a URL, headers and body. It also covers how auth error bodies
 * of either shape and REST error bodies become a BackendError, and which session JSON is accepted.
 * Each test builds its input by hand and compares exact bytes or fields, so any change in encoding
 * or parsing fails here.
 */
#include "core/sync/AuthClient.h"
#include "core/sync/RestClient.h"
#include "core/sync/Session.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace penlet::sync {
namespace {

TEST(WireFormat, QueryComponentsAreEncodedLikeWebClients)
{
    // Colon, comma, plus, tilde and quotes are escaped and a space becomes a plus. Only *, -, .
    // and _ pass through, and non-ASCII goes out as its UTF-8 bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"gt.2024-05-14T21:30:00.123+00:00", "gt.2024-05-14T21%3A30%3A00.123%2B00%3A00"},
        {"id,user_id", "id%2Cuser_id"},
        {"a b", "a+b"},
        {"*-._~", "*-._%7E"},
        {"\"é\"", "%22%C3%A9%22"},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(encodeQueryComponent(QString::fromUtf8(text)), QByteArray(encoded)) << text;
}

TEST(WireFormat, PlusInAFilterValueSurvivesIntoTheUrl)
{
    auto request = RestRequest::select(QStringLiteral("encrypted_entries"), QStringLiteral("id, updated_at"));
    request.eq(QStringLiteral("user_id"), QStringLiteral("u1"))
        .gt(QStringLiteral("updated_at"), QStringLiteral("2024-05-14T21:30:00.123+00:00"))
        .order(QStringLiteral("updated_at"), true);
    const HttpRequest http = request.toHttp(QUrl(QStringLiteral("http://127.0.0.1:54321/rest/v1")));
    // The select list loses its space and its comma is escaped. The plus in the offset reaches the
    // URL as %2B; left bare, form-style decoding would read it as a space. Ascending order becomes
    // the .asc suffix.
    EXPECT_EQ(http.url.toEncoded(),
              QByteArray("http://127.0.0.1:54321/rest/v1/encrypted_entries?select=id%2Cupdated_at&user_id=eq.u1"
                         "&updated_at=gt.2024-05-14T21%3A30%3A00.123%2B00%3A00&order=updated_at.asc"));
    EXPECT_EQ(http.method, QByteArray("GET"));
}

TEST(WireFormat, UpsertAndReturningHeaders)
{
    auto request = RestRequest::upsert(QStringLiteral("app_settings"), QJsonObject{{QStringLiteral("key"), 1}},
                                       QStringLiteral("user_id,key"));
    request.returning();
    const HttpRequest http = request.toHttp(QUrl(QStringLiteral("http://127.0.0.1:1/rest/v1")));
    // on_conflict comes from the upsert and select=* from returning(), in that order.
    EXPECT_EQ(http.url.query(QUrl::FullyEncoded), QStringLiteral("on_conflict=user_id%2Ckey&select=*"));
    QByteArray prefer;
    for (const auto& [name, value] : http.headers)
        if (name == "Prefer")
            prefer = value;
    // Both preferences share one Prefer header, merge first.
    EXPECT_EQ(prefer, QByteArray("resolution=merge-duplicates, return=representation"));
    EXPECT_EQ(http.body, QByteArray("{\"key\":1}"));
}

TEST(WireFormat, AuthErrorsInBothBodyShapes)
{
    struct Case
    {
        int status;
        const char* apiVersion;
        const char* body;
        const char* message;
        const char* code;
    };
    // The first two cases choose the body shape by the API version header: code and message with
    // it, error_code and msg without. The third is the error and error_description shape with no
    // code. session_not_found replaces the body's message with a fixed one, and a non-JSON body
    // gives HTTP followed by the status.
    const Case cases[] = {
        {403, "2024-01-01", R"({"code":"otp_expired","message":"Token has expired or is invalid"})",
         "Token has expired or is invalid", "otp_expired"},
        {429, "", R"({"code":429,"error_code":"over_email_send_rate_limit","msg":"email rate limit exceeded"})",
         "email rate limit exceeded", "over_email_send_rate_limit"},
        {400, "", R"({"error":"invalid_grant","error_description":"Invalid Refresh Token"})", "Invalid Refresh Token",
         ""},
        {400, "2024-01-01", R"({"code":"session_not_found","message":"x"})", "Auth session missing!",
         "session_not_found"},
        {502, "", "<html>bad gateway</html>", "HTTP 502", ""},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        response.status = c.status;
        response.body = c.body;
        // An empty version string means the header is left out.
        if (*c.apiVersion)
            response.headers.insert("x-supabase-api-version", c.apiVersion);
        const BackendError error = authErrorFrom(response);
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.body;
        EXPECT_EQ(error.code, QString::fromUtf8(c.code)) << c.body;
        EXPECT_EQ(error.status, c.status);
    }
    HttpResponse offline;
    offline.failure = QStringLiteral("Connection refused");
    // Without a response the transport's failure text is dropped in favour of the fixed fetch
    // message.
    EXPECT_EQ(authErrorFrom(offline).message, QStringLiteral("Failed to fetch"));
    EXPECT_TRUE(isNetworkError(std::optional(authErrorFrom(offline))));
    EXPECT_TRUE(isNetworkError(std::optional(restErrorFrom(offline))));
    // An absent error is never a network error.
    EXPECT_FALSE(isNetworkError(std::optional<BackendError>()));
}

TEST(WireFormat, RestErrorBodies)
{
    HttpResponse response;
    response.status = 409;
    response.body = R"({"code":"23505","details":"Key (id)=(x) already exists.","hint":null,"message":"duplicate key value violates unique constraint \"p\""})";
    const BackendError error = restErrorFrom(response);
    EXPECT_EQ(error.code, QStringLiteral("23505"));
    EXPECT_TRUE(error.message.contains(u"duplicate"));
    // A body that is not JSON becomes the message verbatim.
    response.body = "plain text failure";
    EXPECT_EQ(restErrorFrom(response).message, QStringLiteral("plain text failure"));
}

TEST(WireFormat, SessionNeedsTokensAndExpiry)
{
    const auto parse = [](const char* json) {
        // The second argument is the current time: expires_in 3600 at time 1000 gives expiresAt
        // 4600.
        return Session::fromJson(QJsonDocument::fromJson(json).object(), 1000);
    };
    const auto session = parse(R"({"access_token":"a","refresh_token":"r","expires_in":3600,"user":{"id":"u"}})");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->expiresAt(), 4600);
    EXPECT_EQ(session->userId(), QStringLiteral("u"));
    // Each of these lacks the refresh token, the access token or any expiry, and each is rejected.
    EXPECT_FALSE(parse(R"({"access_token":"a","expires_at":5})"));
    EXPECT_FALSE(parse(R"({"refresh_token":"r","expires_at":5})"));
    EXPECT_FALSE(parse(R"({"access_token":"a","refresh_token":"r"})"));
    // The storage key takes the host's first dot-separated label, for a numeric host as for a
    // named one.
    EXPECT_EQ(AuthClient::storageKeyFor(QUrl(QStringLiteral("http://127.0.0.1:54321"))), QStringLiteral("sb-127-auth-token"));
    EXPECT_EQ(AuthClient::storageKeyFor(QUrl(QStringLiteral("https://abcdefghijkl.supabase.co"))),
              QStringLiteral("sb-abcdefghijkl-auth-token"));
}

} // namespace
} // namespace penlet::sync
