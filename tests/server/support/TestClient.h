#pragma once
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace penlet::test {

class ServerProcess;

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResult {
    int status = 0;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// One request on a fresh loopback connection.
HttpResult httpRequest(int port, const std::string& method, const std::string& target, const Headers& headers,
                       const std::string& body = {});

struct Session {
    std::string accessToken;
    std::string refreshToken;
    std::string userId;
};

// Talks to one server as one client: the publishable key on every request, a user token when signed in.
class Client {
public:
    explicit Client(ServerProcess& server);
    Headers authHeaders() const; // auth endpoints, new error shape
    HttpResult otp(const std::string& email, bool createUser = true);
    HttpResult verify(const std::string& email, const std::string& code);
    Session signIn(const std::string& email);

    HttpResult get(const std::string& token, const std::string& pathAndQuery, const Headers& extra = {});
    HttpResult post(const std::string& token, const std::string& pathAndQuery, const nlohmann::json& body,
                    const Headers& extra = {});
    HttpResult patch(const std::string& token, const std::string& pathAndQuery, const nlohmann::json& body,
                     const Headers& extra = {});
    HttpResult del(const std::string& token, const std::string& pathAndQuery, const Headers& extra = {});
    HttpResult raw(const std::string& method, const std::string& target, const Headers& headers,
                   const std::string& body = {});

private:
    Headers restHeaders(const std::string& token, const Headers& extra) const;
    ServerProcess& m_server;
};

std::string newUuid();
// Moves a --dev server's clock forward instead of sleeping; gives the HTTP status.
int advanceClock(ServerProcess& server, int seconds);

} // namespace penlet::test
