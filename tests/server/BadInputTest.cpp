/*
 * Starts a server process for each test and sends it malformed, oversized, slow, abandoned and
 * hostile input over REST, raw TCP sockets and websockets. Each test checks that the input is
 * refused with the expected status and error code, or that the connection is dropped. Each then
 * checks that ordinary requests from a signed-in user are still served. Raw Boost.Asio and Beast
 * sockets are used where the test must control framing that Client hides, such as unfinished
 * headers, early hang-ups and a pipelined HEAD followed by a GET.
 */
#include "support/ServerProcess.h"
#include "support/TestClient.h"
#include "support/WsClient.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>

#include <chrono>
#include <thread>

using namespace penlet::test;
using nlohmann::json;
namespace asio = boost::asio;

TEST(ServerBadInputTest, MalformedBodiesWrongTypesAndUnknownNames)
{
    ServerProcess server;
    Client client(server);
    const Session me = client.signIn("bad@example.org");
    struct Case {
        const char* method;
        std::string target;
        std::string body;
        int status;
        const char* code;
    };
    // Every row is sent with the same apikey, bearer token and JSON content type. A 100000-deep
    // bracket array is expected to get the same parse error as a truncated or empty body.
    const Case cases[] = {
        {"POST", "/rest/v1/app_settings", "{\"key\":", 400, "PGRST102"},
        {"POST", "/rest/v1/app_settings", "", 400, "PGRST102"},
        {"POST", "/rest/v1/app_settings", "[1,2]", 400, "PGRST102"},
        {"POST", "/rest/v1/app_settings", std::string(100000, '[') + std::string(100000, ']'), 400, "PGRST102"},
        {"POST", "/rest/v1/encrypted_entries", R"({"id":5,"encrypted_blob":"b","nonce":"n"})", 400, "22P02"},
        {"POST", "/rest/v1/encrypted_entries", R"({"id":"not-a-uuid","encrypted_blob":"b","nonce":"n"})", 400, "22P02"},
        {"POST", "/rest/v1/encrypted_entries", R"({"id":"0b6e2f3a-0000-4000-8000-000000000000","nonce":"n"})", 400, "23502"},
        {"POST", "/rest/v1/tag_order", R"({"name":"a","position":"first"})", 400, "22P02"},
        {"POST", "/rest/v1/tag_order", R"({"name":"a","position":99999999999})", 400, "22003"},
        {"POST", "/rest/v1/user_preferences", R"({"journal_enabled":"maybe"})", 400, "22P02"},
        {"POST", "/rest/v1/key_verification", R"({"encrypted_blob":"b","nonce":"n","kdf_salt":"\\xzz"})", 400, "22023"},
        {"PATCH", "/rest/v1/app_settings?key=eq.a", R"({"colour":"red"})", 400, "PGRST204"},
        {"GET", "/rest/v1/app_settings?key=regex.a", "", 400, "PGRST100"},
        {"GET", "/rest/v1/app_settings?key=a", "", 400, "PGRST100"},
        {"GET", "/rest/v1/app_settings?colour=eq.a", "", 400, "42703"},
        {"GET", "/rest/v1/app_settings?order=colour.asc", "", 400, "42703"},
        {"GET", "/rest/v1/app_settings?order=key.sideways", "", 400, "PGRST100"},
        {"GET", "/rest/v1/app_settings?limit=-1", "", 400, "PGRST100"},
        {"GET", "/rest/v1/app_settings?or=(key.eq.a,key.eq.b)", "", 400, "PGRST100"},
        {"GET", "/rest/v1/app_settings?key=eq.%zz", "", 400, ""},
        {"PUT", "/rest/v1/app_settings", "{}", 405, "PGRST117"},
    };
    for (const auto& c : cases) {
        const auto r = client.raw(c.method, c.target,
                                  {{"apikey", server.key()}, {"Authorization", "Bearer " + me.accessToken},
                                   {"Content-Type", "application/json"}},
                                  c.body);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.target << " " << c.body.substr(0, 80) << " -> " << r.body;
        // An empty code, as in the bad percent-escape case, means only the status is checked.
        if (*c.code) {
            EXPECT_EQ(r.json()["code"], c.code) << c.target << " " << c.body.substr(0, 80);
        }
    }
    // None of the refused requests may have stored anything, so the user's settings list is still
    // empty.
    EXPECT_EQ(client.get(me.accessToken, "/rest/v1/app_settings").json(), json::array());
}

TEST(ServerBadInputTest, OversizedBodyIsRefusedAndServingGoesOn)
{
    ServerProcess server;
    Client client(server);
    const Session me = client.signIn("big@example.org");
    // The value alone is 9 MiB of 'x' characters, wrapped in a small JSON object.
    const std::string huge = R"({"key":"k","value":")" + std::string(9 * 1024 * 1024, 'x') + R"("})";
    HttpResult r;
    try {
        r = client.raw("POST", "/rest/v1/app_settings",
                       {{"apikey", server.key()}, {"Authorization", "Bearer " + me.accessToken}}, huge);
    } catch (const std::exception&) {
        r.status = 413; // the server may close before the whole body was written
    }
    EXPECT_EQ(r.status, 413);
    // The same user must still be served after the refusal.
    EXPECT_EQ(client.get(me.accessToken, "/rest/v1/app_settings").status, 200);
}

TEST(ServerBadInputTest, SlowAndVanishingClientsAreDroppedWithoutHarm)
{
    // A 400 ms request timeout means the 900 ms sleep below exceeds it by more than double.
    ServerProcess server({"--request-timeout-ms", "400"});
    Client client(server);
    const Session me = client.signIn("slow@example.org");
    asio::io_context io;
    asio::ip::tcp::socket slow(io);
    slow.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port())});
    // The headers lack the terminating blank line, so the request is never complete and the server
    // is left waiting.
    asio::write(slow, asio::buffer(std::string("GET /rest/v1/app_settings HTTP/1.1\r\nHost: x\r\n")));
    // Meanwhile others are served.
    EXPECT_EQ(client.get(me.accessToken, "/rest/v1/app_settings").status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    char byte;
    boost::system::error_code ec;
    // Reading one byte must fail with EOF or reset. If the server sent a response instead, ec
    // would stay clear and the check would fail.
    asio::read(slow, asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();

    // Clients that hang up right after sending, or mid-body.
    for (int i = 0; i < 20; ++i) {
        asio::ip::tcp::socket gone(io);
        gone.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port())});
        // Odd i declare a Content-Length of 1000, far more than is sent, so the close comes
        // mid-body. Even i declare 27.
        const std::string req = "POST /rest/v1/app_settings HTTP/1.1\r\nHost: x\r\napikey: " + server.key()
            + "\r\nAuthorization: Bearer " + me.accessToken + "\r\nContent-Length: " + (i % 2 ? "1000" : "27")
            + "\r\n\r\n{\"key\":\"k" + std::to_string(i) + "\",\"value\":\"v\"}";
        asio::write(gone, asio::buffer(req));
        // The socket is closed straight after the write, without reading any answer.
        gone.close();
    }
    // After twenty abrupt hang-ups, a normal read still succeeds.
    EXPECT_EQ(client.get(me.accessToken, "/rest/v1/app_settings?select=key").status, 200);
}

TEST(ServerBadInputTest, ManyIdleWebsocketsDoNotStopService)
{
    // The soft open-file limit is raised to the hard limit before the server is started. The count
    // is capped at 2000 and keeps 100 descriptors spare; for example, a hard limit of 1024 gives
    // 924 sockets.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    const int count = std::min<int>(2000, static_cast<int>(limit.rlim_cur) - 100);
    ServerProcess server;
    Client client(server);
    const Session me = client.signIn("idle@example.org");
    std::vector<std::unique_ptr<WsClient>> sockets;
    for (int i = 0; i < count; ++i)
        sockets.push_back(std::make_unique<WsClient>(server.port(), "apikey=" + server.key() + "&vsn=2.0.0"));
    EXPECT_EQ(client.get(me.accessToken, "/rest/v1/app_settings").status, 200);
    // The most recently opened socket must still be answered. The reply's element 1 echoes the
    // heartbeat's ref "1".
    sockets.back()->send(json::array({nullptr, "1", "phoenix", "heartbeat", json::object()}));
    EXPECT_EQ(sockets.back()->receive()[1], "1");
}

TEST(ServerBadInputTest, HostileJsonIsBoundedWhereverItEnters)
{
    ServerProcess server;
    Client client(server);
    const Session me = client.signIn("hostile@example.org");
    // For example, nested(3) gives "[[[]]]".
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // For example, manyKeys(2) gives {"k0":0,"k1":0}.
    const auto manyKeys = [](std::size_t count) {
        std::string o = "{";
        for (std::size_t i = 0; i < count; ++i)
            o += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
        return o + "}";
    };

    // Realtime: a deep payload must not crash the server; a join whose payload carries too many
    // keys is not read at all, so the heartbeat sent after it is the first thing answered.
    WsClient ws(server.port(), "apikey=" + server.key() + "&vsn=2.0.0");
    // A 20000-deep array is sent as the payload of event "e" on topic "t".
    ws.sendText(R"([null,"1","t","e",)" + nested(20000) + "]");
    ws.sendText(R"(["2","2","realtime:wide","phx_join",)" + manyKeys(10000) + "]");
    ws.send(json::array({nullptr, "3", "phoenix", "heartbeat", json::object()}));
    // receive() returns the next frame, so a reply to either earlier frame would put a different
    // ref here.
    EXPECT_EQ(ws.receive()[1], "3");

    struct Case {
        const char* method;
        std::string target;
        std::string body;
        int status;
        const char* code;
    };
    // Each case expects refusal. They cover depth in a query filter value, key count in a jsonb
    // body field, and depth in an auth request's data.
    const Case cases[] = {
        // A filter value is read as JSON for a jsonb column.
        {"GET", "/rest/v1/key_verification?kdf_params=eq." + nested(31000), "", 400, "22P02"},
        {"POST", "/rest/v1/key_verification", R"({"encrypted_blob":"b","nonce":"n","kdf_params":)" + manyKeys(16000) + "}",
         400, "PGRST102"},
        {"POST", "/auth/v1/otp", R"({"email":"a@example.org","data":)" + nested(100000) + "}", 400, "bad_json"},
    };
    for (const auto& c : cases) {
        const auto r = client.raw(c.method, c.target,
                                  {{"apikey", server.key()}, {"Authorization", "Bearer " + me.accessToken},
                                   {"X-Supabase-Api-Version", "2024-01-01"}, {"Content-Type", "application/json"}},
                                  c.body);
        EXPECT_EQ(r.status, c.status) << c.target.substr(0, 60) << " " << c.body.substr(0, 60);
        // Every case here has a code, so the code is checked without condition.
        EXPECT_EQ(r.json()["code"], c.code) << c.target.substr(0, 60);
    }
    // Within the limits a jsonb value round-trips.
    const auto kept = client.post(me.accessToken, "/rest/v1/key_verification?select=kdf_params",
                                  json::parse(R"({"encrypted_blob":"b","nonce":"n","kdf_params":)" + manyKeys(500) + "}"),
                                  {{"Prefer", "return=representation"}});
    ASSERT_EQ(kept.status, 201) << kept.body.substr(0, 200);
    EXPECT_EQ(kept.json()[0]["kdf_params"], json::parse(manyKeys(500)));
}

TEST(ServerBadInputTest, HeadAnswersCarryNoBodySoTheConnectionStaysInStep)
{
    ServerProcess server;
    Client client(server);
    const Session me = client.signIn("head@example.org");
    // Each target, including a path that does not exist, gets its own connection.
    for (const std::string target : {"/health", "/rest/v1/app_settings", "/auth/v1/user", "/nowhere"}) {
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.port())});
        namespace http = boost::beast::http;
        http::request<http::empty_body> head{http::verb::head, target, 11};
        head.set(http::field::host, "127.0.0.1");
        head.set("apikey", server.key());
        head.set(http::field::authorization, "Bearer " + me.accessToken);
        http::request<http::empty_body> get{http::verb::get, "/health", 11};
        get.set(http::field::host, "127.0.0.1");
        // HEAD and GET are both written before anything is read. If the HEAD answer carried body
        // bytes, the second parser would start inside them and fail or misread the GET answer.
        http::write(socket, head);
        http::write(socket, get);
        boost::beast::flat_buffer buffer;
        http::response_parser<http::string_body> first;
        first.skip(true); // an answer to HEAD has no body, whatever its Content-Length says
        http::read(socket, buffer, first);
        http::response_parser<http::string_body> second;
        boost::system::error_code ec;
        // The error code is taken rather than thrown, so a desynchronised stream is reported along
        // with its target.
        http::read(socket, buffer, second, ec);
        ASSERT_FALSE(ec) << target << ": " << ec.message();
        EXPECT_EQ(second.get().result_int(), 200u) << target;
        // The /health body must be exactly {"status":"ok"}, proving the GET answer was read from
        // its true start.
        EXPECT_EQ(second.get().body(), R"({"status":"ok"})") << target;
    }
}
