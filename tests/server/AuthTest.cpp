/*
 * Server tests that each start a server process and speak HTTP to it through Client. They cover
 * sign-in by emailed code, refresh-token rotation and its reuse window, sign-out, the error body
 * shapes chosen by the API version header, the API key gate, rate limits, forged tokens, two
 * servers sharing one data folder, and the link in sign-in mails. advanceClock moves a server's
 * clock forward and answers an HTTP status, so expiry tests need no real waiting. latestCode and
 * outboxCount read what the server wrote to its outbox.
 */
#include "support/ServerProcess.h"
#include "support/TestClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace penlet::test;
using nlohmann::json;

TEST(ServerAuthTest, CodeSignInRefreshRotationAndSignOut)
{
    ServerProcess server;
    Client client(server);
    // The address is sent in mixed case, yet latestCode and verify below use lower case, so the
    // server keys codes by the lowercased address.
    const auto sent = client.otp("Ann@Example.org");
    ASSERT_EQ(sent.status, 200);
    EXPECT_EQ(sent.body, "{}");
    EXPECT_EQ(sent.header("x-supabase-api-version"), "2024-01-01");
    // Clients tell from it how far their own clock is off.
    EXPECT_TRUE(std::regex_match(sent.header("date"),
                                 std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} GMT)")))
        << sent.header("date");
    EXPECT_EQ(server.outboxCount(), 1);
    const std::string code = server.latestCode("ann@example.org");
    // Codes are six characters long.
    ASSERT_EQ(code.size(), 6u);

    const auto verified = client.verify("ann@example.org", code);
    ASSERT_EQ(verified.status, 200) << verified.body;
    const json session = verified.json();
    EXPECT_EQ(session["token_type"], "bearer");
    EXPECT_EQ(session["expires_in"], 3600);
    EXPECT_EQ(session["user"]["email"], "ann@example.org");
    EXPECT_EQ(session["user"]["aud"], "authenticated");
    // Matches the version-4 UUID layout: a 4 starting the third group and 8, 9, a or b starting
    // the fourth.
    EXPECT_TRUE(std::regex_match(session["user"]["id"].get<std::string>(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

    // Single use.
    EXPECT_EQ(client.verify("ann@example.org", code).status, 403);

    // Built by hand because it carries the user's access token rather than the client's default
    // headers.
    Headers bearer = {{"apikey", server.key()}, {"Authorization", "Bearer " + session["access_token"].get<std::string>()},
                      {"X-Supabase-Api-Version", "2024-01-01"}};
    const auto user = client.raw("GET", "/auth/v1/user", bearer);
    ASSERT_EQ(user.status, 200);
    EXPECT_EQ(user.json()["id"], session["user"]["id"]);

    // Kept so that the same, already rotated token can be sent a second time below.
    const auto refreshBody = json{{"refresh_token", session["refresh_token"]}}.dump();
    const auto refreshed = client.raw("POST", "/auth/v1/token?grant_type=refresh_token", client.authHeaders(), refreshBody);
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    EXPECT_NE(refreshed.json()["refresh_token"], session["refresh_token"]);
    // Within the reuse interval the rotated token is honoured again, with a token of its own; a
    // replay after it is refused (ReplayedRefreshTokenEndsTheSessionOnlyAfterTheReuseWindow).
    const auto reused = client.raw("POST", "/auth/v1/token?grant_type=refresh_token", client.authHeaders(), refreshBody);
    EXPECT_EQ(reused.status, 200);
    EXPECT_NE(reused.json()["refresh_token"], refreshed.json()["refresh_token"]);

    // Logout answers 204 with no body.
    EXPECT_EQ(client.raw("POST", "/auth/v1/logout", bearer).status, 204);
    const auto afterLogout = client.raw("POST", "/auth/v1/token?grant_type=refresh_token", client.authHeaders(),
                                        json{{"refresh_token", refreshed.json()["refresh_token"]}}.dump());
    // Even the token issued by the refresh is gone once the session has signed out.
    EXPECT_EQ(afterLogout.json()["code"], "refresh_token_not_found");
    const auto staleUser = client.raw("GET", "/auth/v1/user", bearer);
    EXPECT_EQ(staleUser.status, 403);
    EXPECT_EQ(staleUser.json()["code"], "session_not_found");
    // Tokens of a signed-out session no longer reach the tables either.
    EXPECT_EQ(client.get(session["access_token"], "/rest/v1/app_settings").status, 401);
}

TEST(ServerAuthTest, FiveWrongTriesBurnTheCode)
{
    ServerProcess server;
    Client client(server);
    ASSERT_EQ(client.otp("bob@example.org").status, 200);
    const std::string code = server.latestCode("bob@example.org");
    // Chosen to differ from the real code: 000000 unless the real code happens to be 000000, then
    // 111111.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    for (int i = 0; i < 5; ++i) {
        const auto r = client.verify("bob@example.org", wrong);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.json(), json::parse(R"({"code":"otp_expired","message":"Token has expired or is invalid"})"));
    }
    // After five failures the right code is refused too.
    EXPECT_EQ(client.verify("bob@example.org", code).status, 403);
}

TEST(ServerAuthTest, CodesExpire)
{
    // Codes live for one second here.
    ServerProcess server({"--code-lifetime", "1"});
    Client client(server);
    ASSERT_EQ(client.otp("late@example.org").status, 200);
    // Moving the server clock 2 s on puts the code past its one-second lifetime.
    ASSERT_EQ(advanceClock(server, 2), 200);
    EXPECT_EQ(client.verify("late@example.org", server.latestCode("late@example.org")).status, 403);
}

TEST(ServerAuthTest, ResendWithinTheIntervalIsRefusedLikeAHostedProject)
{
    ServerProcess server;
    Client client(server);
    ASSERT_EQ(client.otp("cy@example.org").status, 200);
    // Upper case counts as the same address, so this falls inside the resend interval.
    const auto again = client.otp("CY@example.org");
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(again.json()["code"], "over_email_send_rate_limit");
    EXPECT_TRUE(std::regex_match(again.json()["message"].get<std::string>(),
                                 std::regex(R"(For security purposes, you can only request this after (60|59) seconds\.)")));
    EXPECT_EQ(again.header("x-sb-error-code"), "over_email_send_rate_limit");
    // The refused request wrote no second mail.
    EXPECT_EQ(server.outboxCount(), 1);
}

TEST(ServerAuthTest, ErrorBodyShapeFollowsTheApiVersionHeader)
{
    ServerProcess server;
    Client client(server);
    // No code was ever requested for this address on this server, so every case gets a 403 and
    // only the body shape differs.
    const std::string body = R"({"email":"x@example.org","token":"123456","type":"email"})";
    struct Case {
        const char* version;
        json expected;
        bool echoed;
    };
    // The versions dated 2024-01-01 and 2025-06-01 get the code and message shape; an older date
    // or no header gets a numeric code with error_code and msg.
    const Case cases[] = {
        {"2024-01-01", json::parse(R"({"code":"otp_expired","message":"Token has expired or is invalid"})"), true},
        {"2025-06-01", json::parse(R"({"code":"otp_expired","message":"Token has expired or is invalid"})"), true},
        {"", json::parse(R"({"code":403,"error_code":"otp_expired","msg":"Token has expired or is invalid"})"), false},
        {"2023-05-01", json::parse(R"({"code":403,"error_code":"otp_expired","msg":"Token has expired or is invalid"})"), false},
    };
    for (const auto& c : cases) {
        Headers h = {{"apikey", server.key()}, {"Content-Type", "application/json"}};
        // An empty version string means the header is left out.
        if (*c.version)
            h.emplace_back("X-Supabase-Api-Version", c.version);
        const auto r = client.raw("POST", "/auth/v1/verify", h, body);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.json(), c.expected) << c.version;
        // The header is sent back exactly when the newer shape is used.
        EXPECT_EQ(!r.header("x-supabase-api-version").empty(), c.echoed) << c.version;
    }
}

TEST(ServerAuthTest, MalformedAuthRequestsGetTheirErrors)
{
    ServerProcess server;
    Client client(server);
    struct Case {
        const char* target;
        const char* body;
        int status;
        const char* code;
        const char* message;
    };
    // A non-string email is reported as bad_json, just like a cut-off body. A five-character
    // refresh token fails validation, while the 26-character one passes it and is then looked up
    // and not found.
    const Case cases[] = {
        {"/auth/v1/otp", R"({"email":""})", 400, "validation_failed", "One of email or phone must be set"},
        {"/auth/v1/otp", R"({"email":"not an address"})", 400, "validation_failed",
         "Unable to validate email address: invalid format"},
        {"/auth/v1/otp", R"({"email":"new@example.org","create_user":false})", 422, "otp_disabled",
         "Signups not allowed for otp"},
        {"/auth/v1/otp", R"({"email":42})", 400, "bad_json", "Could not parse request body as JSON"},
        {"/auth/v1/otp", R"({"email":)", 400, "bad_json", "Could not parse request body as JSON"},
        {"/auth/v1/verify", R"({"email":"a@example.org","token":"1"})", 400, "validation_failed",
         "Verify requires a verification type"},
        {"/auth/v1/verify", R"({"email":"a@example.org","type":"email"})", 400, "validation_failed",
         "Verify requires either a token or a token hash"},
        {"/auth/v1/verify", R"({"email":"a@example.org","token":"1","type":"sms"})", 400, "validation_failed",
         "Unsupported verification type"},
        {"/auth/v1/token?grant_type=password", R"({})", 400, "invalid_credentials", "unsupported_grant_type"},
        {"/auth/v1/token?grant_type=refresh_token", R"({"refresh_token":"short"})", 400, "validation_failed",
         "Refresh token is not valid"},
        {"/auth/v1/token?grant_type=refresh_token", R"({"refresh_token":"abcdefghijklmnopqrstuvwxyz"})", 400,
         "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found"},
        {"/auth/v1/logout?scope=everything", "", 401, "no_authorization", "This endpoint requires a valid Bearer token"},
    };
    for (const auto& c : cases) {
        Headers h = client.authHeaders();
        // rfind at position 0 is a prefix test; logout cases drop the Authorization header so that
        // the no_authorization path is reached.
        if (std::string(c.target).rfind("/auth/v1/logout", 0) == 0)
            h = {{"apikey", server.key()}, {"X-Supabase-Api-Version", "2024-01-01"}};
        const auto r = client.raw("POST", c.target, h, c.body);
        EXPECT_EQ(r.status, c.status) << c.target << " " << c.body;
        EXPECT_EQ(r.json()["code"], c.code) << c.target << " " << c.body;
        EXPECT_EQ(r.json()["message"], c.message) << c.target << " " << c.body;
    }
}

TEST(ServerAuthTest, ApiKeyIsRequiredOnEveryServiceAsTheGatewayDoes)
{
    ServerProcess server;
    Client client(server);
    // No apikey header at all.
    const auto none = client.raw("POST", "/auth/v1/otp", {{"Content-Type", "application/json"}}, R"({"email":"a@b.org"})");
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.json()["message"], "No API key found in request");
    const auto wrong = client.raw("GET", "/rest/v1/app_settings", {{"apikey", "sb_publishable_wrong"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.json()["message"], "Invalid API key");
    // The key is also taken from the query string.
    const auto inQuery = client.raw("POST", "/auth/v1/otp?apikey=" + server.key(), {{"Content-Type", "application/json"}},
                                    R"({"email":"q@example.org"})");
    EXPECT_EQ(inQuery.status, 200);
}

TEST(ServerAuthTest, PerAddressRequestLimit)
{
    ServerProcess server({"--otp-rate-limit", "3"});
    Client client(server);
    // Three different addresses from one client address use up a limit of 3, so the limit counts
    // requests per client, not per email.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.otp("user" + std::to_string(i) + "@example.org").status, 200);
    const auto limited = client.otp("user9@example.org");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()["code"], "over_request_rate_limit");
    EXPECT_EQ(limited.json()["message"], "Request rate limit reached");
}

TEST(ServerAuthTest, ForgedOrAlteredTokensAreRefused)
{
    ServerProcess server;
    Client client(server);
    const Session ann = client.signIn("ann@example.org");
    const Session bob = client.signIn("bob@example.org");
    // Splits a token at its first and last dot into three parts: header, claims and signature.
    const auto parts = [](const std::string& t) {
        const auto a = t.find('.'), b = t.rfind('.');
        return std::array<std::string, 3>{t.substr(0, a), t.substr(a + 1, b - a - 1), t.substr(b + 1)};
    };
    const auto a = parts(ann.accessToken);
    const auto b = parts(bob.accessToken);
    // Each forged form must be refused by the auth user route and by the table route alike.
    const std::string swapped = a[0] + "." + b[1] + "." + a[2];        // bob's claims under ann's signature
    const std::string unsignedToken = "eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0." + b[1] + ".";  // alg none
    for (const std::string& token : {swapped, unsignedToken, std::string("garbage")}) {
        const auto user = client.raw("GET", "/auth/v1/user", {{"apikey", server.key()}, {"Authorization", "Bearer " + token},
                                                              {"X-Supabase-Api-Version", "2024-01-01"}});
        EXPECT_EQ(user.status, 403) << token;
        EXPECT_EQ(user.json()["code"], "bad_jwt");
        const auto rows = client.get(token, "/rest/v1/encrypted_entries");
        EXPECT_EQ(rows.status, 401);
        // Either of the two codes is accepted here.
        EXPECT_TRUE(rows.json()["code"] == "PGRST301" || rows.json()["code"] == "PGRST303");
        EXPECT_NE(rows.header("www-authenticate").find("invalid_token"), std::string::npos);
    }
}

TEST(ServerAuthTest, ReplayedRefreshTokenEndsTheSessionOnlyAfterTheReuseWindow)
{
    struct Case {
        const char* interval;
        int secondsBeforeReplay;
        bool sessionSurvives;
    };
    // With a 10 s window an immediate replay is honoured; a 0 s window, or waiting 11 s past a 10
    // s window, makes the replay end the session.
    for (const Case c : {Case{"10", 0, true}, Case{"0", 0, false}, Case{"10", 11, false}}) {
        ServerProcess server({"--refresh-reuse-interval", c.interval});
        Client client(server);
        const Session s = client.signIn("twice@example.org");
        const auto refresh = [&](const std::string& token) {
            return client.raw("POST", "/auth/v1/token?grant_type=refresh_token", client.authHeaders(),
                              json{{"refresh_token", token}}.dump());
        };
        const auto first = refresh(s.refreshToken);
        ASSERT_EQ(first.status, 200) << first.body;
        ASSERT_EQ(advanceClock(server, c.secondsBeforeReplay), 200);
        const auto replay = refresh(s.refreshToken);
        // The token from the first refresh: once a replay has been refused it is not found either,
        // so the whole session was revoked.
        const auto later = refresh(first.json()["refresh_token"]);
        const auto user = client.raw("GET", "/auth/v1/user",
                                     {{"apikey", server.key()},
                                      {"Authorization", "Bearer " + first.json()["access_token"].get<std::string>()},
                                      {"X-Supabase-Api-Version", "2024-01-01"}});
        if (c.sessionSurvives) {
            // Two processes sharing one stored session may both refresh with it.
            EXPECT_EQ(replay.status, 200) << replay.body;
            EXPECT_EQ(later.status, 200) << later.body;
            EXPECT_EQ(user.status, 200);
        } else {
            EXPECT_EQ(replay.status, 400);
            EXPECT_EQ(replay.json()["code"], "refresh_token_already_used");
            EXPECT_EQ(later.status, 400);
            EXPECT_EQ(later.json()["code"], "refresh_token_not_found");
            EXPECT_EQ(user.status, 403);
            EXPECT_EQ(user.json()["code"], "session_not_found");
        }
    }
}

// Two servers on one database and one data folder (its secrets), as behind one reverse proxy: a
// code sent by one is verified by the other, tokens signed by one are taken by the other, and a
// refresh token rotated on one is refused as reused on the other once the reuse window has passed.
TEST(ServerAuthTest, TwoServersOnOneDatabaseShareCodesAndSessions)
{
    // Both processes share this folder; the inner block stops them before the folder is removed.
    const std::string dir = makeTempDir();
    {
        ServerProcess a({}, dir);
        ServerProcess b({}, dir);
        Client onA(a), onB(b);
        ASSERT_EQ(onA.otp("shared@example.org").status, 200);
        // A code mailed by server a is verified on server b.
        const auto verified = onB.verify("shared@example.org", a.latestCode("shared@example.org"));
        ASSERT_EQ(verified.status, 200) << verified.body;
        const auto refresh = [](Client& client, const std::string& token) {
            return client.raw("POST", "/auth/v1/token?grant_type=refresh_token", client.authHeaders(),
                              json{{"refresh_token", token}}.dump());
        };
        const auto rotated = refresh(onA, verified.json()["refresh_token"]);
        ASSERT_EQ(rotated.status, 200) << rotated.body;
        // A token issued by a is accepted by b's table route.
        EXPECT_EQ(onB.get(rotated.json()["access_token"], "/rest/v1/encrypted_entries?select=id").status, 200);

        // 11 s on b's clock, past the reuse window, so the replay below counts as reuse.
        ASSERT_EQ(advanceClock(b, 11), 200);
        const auto replay = refresh(onB, verified.json()["refresh_token"]);
        EXPECT_EQ(replay.status, 400) << replay.body;
        EXPECT_EQ(replay.json()["code"], "refresh_token_already_used");
        // The replay ended the session for both servers.
        EXPECT_EQ(refresh(onA, rotated.json()["refresh_token"]).json()["code"], "refresh_token_not_found");
    }
    std::filesystem::remove_all(dir);
}

TEST(ServerAuthTest, ForwardedAddressCountsOnlyFromATrustedProxy)
{
    struct Case {
        std::vector<std::string> args;
        bool separateBuckets;
    };
    const Case cases[] = {
        {{"--otp-rate-limit", "2"}, false},
        {{"--otp-rate-limit", "2", "--trusted-proxies", "10.9.9.9,127.0.0.1"}, true},
    };
    for (const auto& c : cases) {
        ServerProcess server(c.args);
        Client client(server);
        const auto otpFrom = [&](const std::string& address, int n) {
            Headers h = client.authHeaders();
            h.emplace_back("X-Forwarded-For", "203.0.113.7, " + address);
            return client.raw("POST", "/auth/v1/otp", h,
                              json{{"email", "p" + std::to_string(n) + "@example.org"}}.dump());
        };
        EXPECT_EQ(otpFrom("198.51.100.1", 1).status, 200);
        EXPECT_EQ(otpFrom("198.51.100.1", 2).status, 200);
        EXPECT_EQ(otpFrom("198.51.100.1", 3).status, 429);
        EXPECT_EQ(otpFrom("198.51.100.2", 4).status, c.separateBuckets ? 200 : 429);
    }
}

TEST(ServerAuthTest, UserAndLogoutRefuseTheSameTokensAlike)
{
    ServerProcess server;
    Client client(server);
    const Session ended = client.signIn("gone@example.org");
    // Signs the session out first, so its access token is still well formed but stale.
    ASSERT_EQ(client.raw("POST", "/auth/v1/logout", {{"apikey", server.key()}, {"Authorization", "Bearer " + ended.accessToken}})
                  .status,
              204);
    struct Case {
        std::string token;
        int status;
        const char* code;
    };
    // No token gives 401; the API key, garbage and the signed-out session's token each give 403
    // with their own code.
    const Case cases[] = {
        {"", 401, "no_authorization"},
        {server.key(), 403, "bad_jwt"},
        {"garbage", 403, "bad_jwt"},
        {ended.accessToken, 403, "session_not_found"},
    };
    for (const auto& c : cases) {
        for (const char* route : {"GET /auth/v1/user", "POST /auth/v1/logout"}) {
            // Route strings are split at the space into method and path.
            const std::string method = std::string(route).substr(0, std::string(route).find(' '));
            Headers h = {{"apikey", server.key()}, {"X-Supabase-Api-Version", "2024-01-01"}};
            if (!c.token.empty())
                h.emplace_back("Authorization", "Bearer " + c.token);
            const auto r = client.raw(method, std::string(route).substr(method.size() + 1), h);
            EXPECT_EQ(r.status, c.status) << route << " " << c.code;
            EXPECT_EQ(r.json()["code"], c.code) << route;
        }
    }
}

// The link at the foot of a sign-in mail: only a configured site, or a redirect inside it.
TEST(ServerAuthTest, SignInMailLinksOnlyToTheConfiguredSite)
{
    // Keeps the lexicographically greatest outbox path whose name contains the address. If none
    // matches, the path stays empty and the read yields an empty string, so the assert at the
    // sign-in text check fails.
    const auto latestMail = [](const ServerProcess& server, const std::string& email) {
        std::string newest;
        for (const auto& entry : std::filesystem::directory_iterator(server.dataDir() + "/outbox"))
            if (entry.path().filename().string().find(email) != std::string::npos)
                newest = std::max(newest, entry.path().string());
        std::ifstream in(newest);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto otpWithRedirect = [](Client& client, const std::string& email, const std::string& redirect) {
        // The redirect is appended to the query without encoding.
        const std::string query = redirect.empty() ? "" : "?redirect_to=" + redirect;
        return client.raw("POST", "/auth/v1/otp" + query, client.authHeaders(),
                          json{{"email", email}, {"create_user", true}}.dump());
    };
    struct Case
    {
        bool withSite;
        std::string redirect;
        std::string link; // empty: the mail has no link
    };
    // With no site configured the mail never has a link, even when a redirect is given. With a
    // site, the link is the site itself or an on-site redirect, and an off-site redirect is
    // replaced by the site.
    const Case cases[] = {
        {false, "", ""},
        {false, "https://elsewhere.example/phish", ""}, // no site: nothing counts as on-site
        {true, "", "https://notes.example.org"},
        {true, "https://notes.example.org/auth/callback", "https://notes.example.org/auth/callback"},
        {true, "https://elsewhere.example/phish", "https://notes.example.org"},
    };
    // Both servers serve all cases, so every case uses a new address to stay clear of the resend
    // interval.
    ServerProcess plain;
    ServerProcess withSite({"--site-url", "https://notes.example.org"});
    Client plainClient(plain);
    Client siteClient(withSite);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.redirect + (c.withSite ? " with a site" : " without a site"));
        ServerProcess& server = c.withSite ? withSite : plain;
        const std::string email = "reader" + std::to_string(n++) + "@example.org";
        ASSERT_EQ(otpWithRedirect(c.withSite ? siteClient : plainClient, email, c.redirect).status, 200);
        const std::string mail = latestMail(server, email);
        ASSERT_NE(mail.find("Your Penlet sign-in code is:"), std::string::npos) << mail;
        // Neither a default local address nor the refused off-site host may appear anywhere in the
        // mail.
        EXPECT_EQ(mail.find("localhost:3000"), std::string::npos) << mail;
        EXPECT_EQ(mail.find("elsewhere.example"), std::string::npos) << mail;
        // No link means no "http" at all; a link must stand on a line of its own.
        if (c.link.empty())
            EXPECT_EQ(mail.find("http"), std::string::npos) << mail;
        else
            EXPECT_NE(mail.find("\n" + c.link + "\n"), std::string::npos) << mail;
    }
}
