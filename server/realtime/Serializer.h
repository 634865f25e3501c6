#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace penlet::server::realtime {

// Phoenix channel frames. 1.0.0: {"join_ref","ref","topic","event","payload"}; 2.0.0: the same
// five values as an array [join_ref, ref, topic, event, payload].
enum class Vsn { V1, V2 };

struct Frame {
    nlohmann::json joinRef; // string or null
    nlohmann::json ref;     // string or null
    std::string topic;
    std::string event;
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
};

std::optional<Frame> decodeFrame(const std::string& text, Vsn vsn);
std::string encodeFrame(const Frame& frame, Vsn vsn);

} // namespace penlet::server::realtime
