/*
 * Turns stored rows into the JSON a client receives and builds the Content-Range header text.
 * project and rowsBody emit only the selected columns under their output names, reading each value
 * at the column's position in the table. fullRecord emits every column under its own name, in
 * table order. Every value passes through toJson, so each column type renders the same way in both
 * shapes.
 */
#include "rest/RowShape.h"

#include "http/Responses.h"
#include "rest/Values.h"

namespace penlet::server::rest {

using ojson = nlohmann::ordered_json;

ojson project(const Table& table, const StoredRow& row, const std::vector<SelectItem>& select)
{
    ojson o = ojson::object();
    for (const auto& item : select)
        o[item.outputName] = toJson(*item.column, row.values[table.indexOf(item.column)]);
    return o;
}

ojson fullRecord(const Table& table, const StoredRow& row)
{
    ojson o = ojson::object();
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        o[table.columns[i].name] = toJson(table.columns[i], row.values[i]);
    return o;
}

std::string rowsBody(const Table& table, const std::vector<StoredRow>& rows, const std::vector<SelectItem>& select,
                     bool object)
{
    // With the object media type only the first row is used, so `rows` must hold at least one row
    // here.
    if (object)
        return dumpJson(project(table, rows.front(), select));
    ojson array = ojson::array();
    for (const auto& row : rows)
        array.push_back(project(table, row, select));
    return dumpJson(array);
}

std::string contentRange(std::int64_t first, std::size_t count, const std::string& total)
{
    if (count == 0)
        return "*/" + total;
    return std::to_string(first) + "-" + std::to_string(first + static_cast<std::int64_t>(count) - 1) + "/" + total;
}

} // namespace penlet::server::rest
