/*
 * Sends HTTP requests to a test server over a new loopback connection each time. Client wraps
 * this, adding the server's publishable key and, for data calls, a user's bearer token. signIn
 * chains otp and verify and reads the emailed code from the server's outbox folder, so it works
 * only against a ServerProcess whose data folder receives that mail. newUuid and advanceClock are
 * standalone helpers for tests.
 */
#include "support/TestClient.h"

#include "support/ServerProcess.h"

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cctype>
#include <random>
#include <stdexcept>

namespace penlet::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

HttpResult httpRequest(int port, const std::string& method, const std::string& target, const Headers& headers,
                       const std::string& body)
{
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    // Each call opens and closes its own connection; connect, write and read throw on network
    // errors instead of returning a status.
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    for (const auto& [k, v] : headers)
        req.insert(k, v);
    // POST and PATCH always get a body, so an empty one is still sent with Content-Length 0 by
    // prepare_payload.
    if (!body.empty() || method == "POST" || method == "PATCH") {
        req.body() = body;
        req.prepare_payload();
    }
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // The raised limit lets large responses, such as rows with big blobs, parse instead of
    // failing.
    parser.body_limit(64 * 1024 * 1024);
    http::read(socket, buffer, parser);
    const auto& res = parser.get();
    HttpResult r;
    r.status = res.result_int();
    for (const auto& f : res) {
        std::string name(f.name_string());
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Names are lower-cased for HttpResult::header; when a field repeats, the last value wins.
        r.headers[name] = std::string(f.value());
    }
    r.body = res.body();
    return r;
}

Client::Client(ServerProcess& server)
    : m_server(server)
{
}

Headers Client::authHeaders() const
{
    // Auth calls carry the publishable key both as apikey and as the bearer token, since no user
    // token exists yet.
    return {{"apikey", m_server.key()},
            {"Authorization", "Bearer " + m_server.key()},
            {"X-Supabase-Api-Version", "2024-01-01"},
            {"Content-Type", "application/json;charset=UTF-8"}};
}

HttpResult Client::otp(const std::string& email, bool createUser)
{
    return raw("POST", "/auth/v1/otp", authHeaders(),
               nlohmann::json{{"email", email}, {"create_user", createUser}, {"data", nlohmann::json::object()}}.dump());
}

HttpResult Client::verify(const std::string& email, const std::string& code)
{
    return raw("POST", "/auth/v1/verify", authHeaders(),
               nlohmann::json{{"email", email}, {"token", code}, {"type", "email"}}.dump());
}

Session Client::signIn(const std::string& email)
{
    const auto sent = otp(email);
    if (sent.status != 200)
        throw std::runtime_error("otp failed: " + sent.body);
    // The code comes from the outbox file the server has just written, so this depends on the otp
    // call having put mail in this server's data folder.
    const auto verified = verify(email, m_server.latestCode(email));
    if (verified.status != 200)
        throw std::runtime_error("verify failed: " + verified.body);
    const auto j = verified.json();
    return {j["access_token"], j["refresh_token"], j["user"]["id"]};
}

Headers Client::restHeaders(const std::string& token, const Headers& extra) const
{
    Headers h = {{"apikey", m_server.key()}, {"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    // Extras are appended, not merged: a repeated name is sent twice, because httpRequest inserts
    // every pair.
    h.insert(h.end(), extra.begin(), extra.end());
    return h;
}

HttpResult Client::get(const std::string& token, const std::string& pathAndQuery, const Headers& extra)
{
    return raw("GET", pathAndQuery, restHeaders(token, extra));
}

HttpResult Client::post(const std::string& token, const std::string& pathAndQuery, const nlohmann::json& body,
                        const Headers& extra)
{
    return raw("POST", pathAndQuery, restHeaders(token, extra), body.dump());
}

HttpResult Client::patch(const std::string& token, const std::string& pathAndQuery, const nlohmann::json& body,
                         const Headers& extra)
{
    return raw("PATCH", pathAndQuery, restHeaders(token, extra), body.dump());
}

HttpResult Client::del(const std::string& token, const std::string& pathAndQuery, const Headers& extra)
{
    return raw("DELETE", pathAndQuery, restHeaders(token, extra));
}

HttpResult Client::raw(const std::string& method, const std::string& target, const Headers& headers,
                       const std::string& body)
{
    return httpRequest(m_server.port(), method, target, headers, body);
}

int advanceClock(ServerProcess& server, int seconds)
{
    return httpRequest(server.port(), "POST", "/dev/v1/clock", {{"apikey", server.key()}},
                       nlohmann::json{{"advance_seconds", seconds}}.dump())
        .status;
}

std::string newUuid()
{
    // Seeded once from random_device; the same generator carries on across calls.
    static std::mt19937_64 rng{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 32; ++i) {
        char c = hex[rng() % 16];
        // Character 12 is fixed to the version digit 4 and character 16 to one of 8, 9, a or b,
        // giving the version-4 random layout; the dashes after characters 7, 11, 15 and 19 make
        // groups of 8, 4, 4, 4 and 12.
        if (i == 12) c = '4';
        if (i == 16) c = hex[8 + rng() % 4];
        s += c;
        if (i == 7 || i == 11 || i == 15 || i == 19)
            s += '-';
    }
    return s;
}

} // namespace penlet::test
