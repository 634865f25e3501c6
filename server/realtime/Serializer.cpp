/*
 * Turns Phoenix channel frames from websocket text into Frame values and back, in either protocol
 * version. decodeFrame parses within the realtime frame bounds, checks the layout its version uses
 * and turns both refs into a string or null. encodeFrame writes the same five values back out as
 * an array or as a keyed object.
 */
#include "realtime/Serializer.h"

#include "http/Responses.h"
#include "util/BoundedJson.h"

namespace penlet::server::realtime {
namespace {

// A ref may be null, a string or an integer: in V2 anything else rejects the whole frame, while in
// V1 it is read as null.
bool refLike(const nlohmann::json& v) { return v.is_null() || v.is_string() || v.is_number_integer(); }

// An integer ref becomes its decimal string, e.g. 7 becomes "7", so refs are always kept as a
// string or null.
nlohmann::json asRef(const nlohmann::json& v)
{
    if (v.is_number_integer())
        return std::to_string(v.get<long long>());
    if (v.is_string())
        return v.get<std::string>();
    return nullptr;
}

} // namespace

std::optional<Frame> decodeFrame(const std::string& text, Vsn vsn)
{
    const auto parsed = boundedjson::parse(text, boundedjson::realtimeFrame);
    if (!parsed)
        return std::nullopt;
    const nlohmann::json& j = *parsed;
    Frame f;
    if (vsn == Vsn::V2) {
        if (!j.is_array() || j.size() != 5 || !refLike(j[0]) || !refLike(j[1]) || !j[2].is_string() || !j[3].is_string())
            return std::nullopt;
        f.joinRef = asRef(j[0]);
        f.ref = asRef(j[1]);
        f.topic = j[2].get<std::string>();
        f.event = j[3].get<std::string>();
        f.payload = boundedjson::toOrdered(j[4]);
    } else {
        if (!j.is_object() || !j.contains("topic") || !j["topic"].is_string() || !j.contains("event")
            || !j["event"].is_string())
            return std::nullopt;
        f.topic = j["topic"].get<std::string>();
        f.event = j["event"].get<std::string>();
        f.joinRef = j.contains("join_ref") && refLike(j["join_ref"]) ? asRef(j["join_ref"]) : nlohmann::json();
        f.ref = j.contains("ref") && refLike(j["ref"]) ? asRef(j["ref"]) : nlohmann::json();
        f.payload = j.contains("payload") ? boundedjson::toOrdered(j["payload"]) : nlohmann::ordered_json::object();
    }
    // A payload that is absent or not an object becomes an empty object, so handlers can look up
    // keys without first checking its type.
    if (!f.payload.is_object())
        f.payload = nlohmann::ordered_json::object();
    return f;
}

std::string encodeFrame(const Frame& f, Vsn vsn)
{
    nlohmann::ordered_json j;
    if (vsn == Vsn::V2) {
        j = nlohmann::ordered_json::array({f.joinRef, f.ref, f.topic, f.event, f.payload});
    } else {
        j["join_ref"] = f.joinRef;
        j["ref"] = f.ref;
        j["topic"] = f.topic;
        j["event"] = f.event;
        j["payload"] = f.payload;
    }
    return dumpJson(j);
}

} // namespace penlet::server::realtime
