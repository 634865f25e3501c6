/*
 * Encodes changes and session endings as JSON text for the other servers and decodes them again.
 * Table names are resolved to this server's own table definitions.
 */
#include "realtime/PeerMessage.h"

#include <stdexcept>

namespace penlet::server::realtime {
namespace {

using ojson = nlohmann::ordered_json;

ChangeType typeNamed(const std::string& name)
{
    if (name == "INSERT")
        return ChangeType::Insert;
    if (name == "UPDATE")
        return ChangeType::Update;
    if (name == "DELETE")
        return ChangeType::Delete;
    throw std::invalid_argument("unknown change type " + name);
}

} // namespace

std::string encodeChanges(const std::vector<Change>& changes)
{
    ojson list = ojson::array();
    // Each change is an object holding table, type, owner, record, old and at (commit
    // milliseconds), inside a top-level "changes" array.
    for (const Change& c : changes)
        list.push_back({{"table", c.table->name},
                        {"type", typeName(c.type)},
                        {"owner", c.ownerId},
                        {"record", c.record},
                        {"old", c.oldRecord},
                        {"at", c.commitMillis}});
    return ojson{{"changes", std::move(list)}}.dump();
}

std::string encodeSessionsEnded(const std::string& userId)
{
    return ojson{{"sessions_ended", userId}}.dump();
}

PeerMessage decodePeerMessage(std::string_view text)
{
    PeerMessage message;
    try {
        const ojson parsed = ojson::parse(text);
        // A sessions_ended key wins: any changes in the same message are not read.
        if (parsed.contains("sessions_ended")) {
            message.sessionsEndedFor = parsed.at("sessions_ended").get<std::string>();
            return message;
        }
        for (const ojson& c : parsed.at("changes")) {
            const std::string tableName = c.at("table").get<std::string>();
            // The table is looked up by name, so a name this server lacks is an error rather than
            // a change with a null table.
            const rest::Table* table = rest::findTable(tableName);
            if (!table)
                throw std::invalid_argument("unknown table " + tableName);
            message.changes.push_back(Change{table, typeNamed(c.at("type").get<std::string>()),
                                             c.at("owner").get<std::string>(), c.at("record"), c.at("old"),
                                             c.at("at").get<std::int64_t>()});
        }
    } catch (const nlohmann::json::exception& e) {
        // Parse errors, missing keys and wrong types from the JSON library all become
        // std::invalid_argument, so callers catch a single type.
        throw std::invalid_argument(e.what());
    }
    return message;
}

} // namespace penlet::server::realtime
