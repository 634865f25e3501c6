/*
 * Holds the fixed descriptions of the five tables the REST layer serves, and the lookups over
 * them. tables() builds the list once in a function-local static. The Table, Column and UniqueKey
 * addresses handed out by findTable, column and keyWithColumns therefore stay valid for the
 * program's life, which indexOf's pointer arithmetic depends on. Each table lists its primary key
 * first and has a user_id column defaulting to the caller's id.
 */
#include "rest/Tables.h"

#include <algorithm>
#include <set>

namespace penlet::server::rest {

const Column* Table::column(std::string_view wanted) const
{
    // Linear search by exact name. An unknown column gives null, so check the result before
    // passing it to indexOf.
    for (const auto& c : columns)
        if (c.name == wanted)
            return &c;
    return nullptr;
}

const UniqueKey* Table::keyWithColumns(const std::vector<std::string>& wanted) const
{
    // Keys are compared as sets, so column order does not matter. The size check rejects a wanted
    // list that repeats a name. Example: {"name", "user_id", "parent_path"} finds tag_order_pkey.
    const std::set<std::string> target(wanted.begin(), wanted.end());
    for (const auto& key : keys)
        if (std::set<std::string>(key.columns.begin(), key.columns.end()) == target && target.size() == wanted.size())
            return &key;
    return nullptr;
}

const std::vector<Table>& tables()
{
    using T = ColumnType;
    using D = DefaultKind;
    // Each column reads as name, type, not-null flag, default kind and literal text. Literals such
    // as "0" and "true" are parsed by the column's type when the default is applied.
    static const std::vector<Table> all = {
        {"key_verification",
         {{"user_id", T::Uuid, true, D::CallerId, {}},
          {"encrypted_blob", T::Text, true, D::Null, {}},
          {"nonce", T::Text, true, D::Null, {}},
          {"kdf_algo", T::Text, false, D::Null, {}},
          {"kdf_salt", T::Bytea, false, D::Null, {}},
          {"kdf_params", T::Jsonb, false, D::Null, {}},
          {"kdf_iters", T::Int4, false, D::Null, {}},
          {"created_at", T::Text, true, D::Now, {}}},
         {{"key_verification_pkey", {"user_id"}}}},
        {"encrypted_entries",
         {{"id", T::Uuid, true, D::Null, {}},
          {"user_id", T::Uuid, true, D::CallerId, {}},
          {"date", T::Text, false, D::Null, {}},
          {"entry_type", T::Text, false, D::Literal, "journal"},
          {"encrypted_blob", T::Text, true, D::Null, {}},
          {"nonce", T::Text, true, D::Null, {}},
          {"created_at", T::Text, true, D::Now, {}},
          {"updated_at", T::Text, true, D::Now, {}},
          {"deleted_at", T::Text, false, D::Null, {}},
          {"icon", T::Text, false, D::Null, {}},
          {"pinned_at", T::Text, false, D::Null, {}}},
         {{"encrypted_entries_pkey", {"id"}}}},
        {"tag_order",
         {{"user_id", T::Uuid, true, D::CallerId, {}},
          {"parent_path", T::Text, true, D::Literal, ""},
          {"name", T::Text, true, D::Null, {}},
          {"position", T::Int4, true, D::Literal, "0"},
          {"updated_at", T::Text, true, D::Now, {}}},
         {{"tag_order_pkey", {"user_id", "parent_path", "name"}}}},
        {"app_settings",
         {{"user_id", T::Uuid, true, D::CallerId, {}},
          {"key", T::Text, true, D::Null, {}},
          {"value", T::Text, false, D::Null, {}},
          {"updated_at", T::Text, true, D::Now, {}}},
         {{"app_settings_pkey", {"user_id", "key"}}}},
        {"user_preferences",
         {{"user_id", T::Uuid, true, D::CallerId, {}},
          {"journal_enabled", T::Bool, true, D::Literal, "true"},
          {"notes_enabled", T::Bool, true, D::Literal, "true"},
          {"updated_at", T::Text, true, D::Now, {}}},
         {{"user_preferences_pkey", {"user_id"}}}},
    };
    return all;
}

const Table* findTable(std::string_view name)
{
    for (const auto& t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

std::string_view typeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Uuid: return "uuid";
    case ColumnType::Text: return "text";
    case ColumnType::Int4: return "int4";
    case ColumnType::Bool: return "bool";
    case ColumnType::Jsonb: return "jsonb";
    case ColumnType::Bytea: return "bytea";
    }
    // Reached only for a value outside the enumerators; it falls back to text.
    return "text";
}

} // namespace penlet::server::rest
