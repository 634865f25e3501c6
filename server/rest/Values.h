#pragma once
#include "rest/Tables.h"
#include "storage/Database.h"

#include <nlohmann/json.hpp>

namespace penlet::server::rest {

// A JSON body value read with the column type's input rules (as a database casts it).
SqlValue fromJson(const Column& column, const nlohmann::json& value);
// A filter value (text after "op.") read with the same rules.
SqlValue fromText(const Column& column, const std::string& text);
// A stored value rendered as the REST interface returns it (bytea as "\x..", jsonb embedded).
nlohmann::ordered_json toJson(const Column& column, const SqlValue& value);
// The value a column takes when a write leaves it out.
SqlValue defaultValue(const Column& column, const std::string& callerId);
// Text form for messages such as "Key (id)=(...) already exists."
std::string displayText(const Column& column, const SqlValue& value);

} // namespace penlet::server::rest
