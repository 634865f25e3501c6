#pragma once
#include "realtime/Change.h"
#include "realtime/Serializer.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace penlet::server::realtime {

// One change as the postgres_changes frames carry it. Everything but the topic and the matching
// binding ids is the same for every subscriber, so the shared "data" part is serialised once per
// change, on first need, instead of once per socket (a change with a large row reaches hundreds).
class ChangePayload
{
public:
    explicit ChangePayload(const Change& change) : m_change(change) {}

    const Change& change() const { return m_change; }
    // The frame for one channel, byte for byte what encodeFrame gives for the same values.
    std::string frame(Vsn vsn, const std::string& topic, const nlohmann::ordered_json& ids);
    // The "data" object alone, as a value (for callers that want the structure, not the text).
    static nlohmann::ordered_json data(const Change& change);

private:
    const Change& m_change;
    std::optional<std::string> m_dataText;
};

} // namespace penlet::server::realtime
