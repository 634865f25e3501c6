#include "realtime/ChangePayload.h"

#include "http/Responses.h"
#include "util/Time.h"

#include <string_view>

namespace penlet::server::realtime {

using ojson = nlohmann::ordered_json;

ojson ChangePayload::data(const Change& change)
{
    ojson data;
    data["schema"] = "public";
    data["table"] = change.table->name;
    data["commit_timestamp"] = time::isoMillis(change.commitMillis);
    data["type"] = typeName(change.type);
    ojson columns = ojson::array();
    for (const auto& c : change.table->columns)
        columns.push_back(ojson{{"name", c.name}, {"type", rest::typeName(c.type)}});
    data["columns"] = std::move(columns);
    if (change.type != ChangeType::Delete)
        data["record"] = change.record;
    if (change.type == ChangeType::Update) {
        data["old_record"] = change.oldRecord;
    } else if (change.type == ChangeType::Delete) {
        // As with row-level security on a hosted project: a deletion names its key only.
        ojson key = ojson::object();
        for (const auto& name : change.table->keys.front().columns)
            key[name] = change.oldRecord.contains(name) ? change.oldRecord[name] : ojson();
        data["old_record"] = key;
    }
    data["errors"] = nullptr;
    return data;
}

std::string ChangePayload::frame(Vsn vsn, const std::string& topic, const ojson& ids)
{
    if (!m_dataText)
        m_dataText = dumpJson(data(m_change));
    // Spliced in the order and spelling encodeFrame writes (refs are null for a pushed change), into
    // one buffer: a frame carrying a large row is copied once per subscriber, not once per piece.
    const std::string topicText = dumpJson(ojson(topic));
    const std::string idsText = dumpJson(ids);
    const bool v2 = vsn == Vsn::V2;
    const std::string_view head = v2 ? R"([null,null,)" : R"({"join_ref":null,"ref":null,"topic":)";
    const std::string_view event =
        v2 ? R"(,"postgres_changes",{"ids":)" : R"(,"event":"postgres_changes","payload":{"ids":)";
    const std::string_view data = R"(,"data":)";
    const std::string_view tail = v2 ? "}]" : "}}";
    std::string text;
    text.reserve(head.size() + topicText.size() + event.size() + idsText.size() + data.size() +
                 m_dataText->size() + tail.size());
    text.append(head)
        .append(topicText)
        .append(event)
        .append(idsText)
        .append(data)
        .append(*m_dataText)
        .append(tail);
    return text;
}

} // namespace penlet::server::realtime
