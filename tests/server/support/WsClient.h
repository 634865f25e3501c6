#pragma once
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace penlet::test {

// A blocking realtime client for tests; every read gives up after a few seconds instead of hanging.
class WsClient {
public:
    WsClient(int port, const std::string& query);
    ~WsClient();
    void sendText(const std::string& text);
    void send(const nlohmann::json& frame) { sendText(frame.dump()); }
    nlohmann::json receive();
    // Receives until a frame with this event arrives (v2 frames), returning it.
    nlohmann::json receiveEvent(const std::string& event);
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Opens a socket, and with a token, joins an entries channel filtered on `filterUser`.
nlohmann::json joinFrame(const std::string& topic, const std::string& token, const std::string& filterUser,
                         const std::string& ref = "1");

} // namespace penlet::test
