#include "realtime/ChangeFilter.h"

#include "rest/RestErrors.h"
#include "rest/Values.h"

namespace penlet::server::realtime {
namespace {

std::vector<std::string> splitTopLevel(const std::string& text)
{
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

int compare(const nlohmann::json& a, const nlohmann::ordered_json& b)
{
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const std::string x = a.is_string() ? a.get<std::string>() : a.dump();
    const std::string y = b.is_string() ? b.get<std::string>() : b.dump();
    return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
}

} // namespace

std::optional<ChangeFilter> parseChangeFilter(const rest::Table& table, const std::string& text)
{
    ChangeFilter filter;
    if (text.empty())
        return filter;
    for (const std::string& part : splitTopLevel(text)) {
        const auto eq = part.find('=');
        const auto dot = eq == std::string::npos ? std::string::npos : part.find('.', eq);
        if (dot == std::string::npos)
            return std::nullopt;
        const rest::Column* column = table.column(part.substr(0, eq));
        const std::string op = part.substr(eq + 1, dot - eq - 1);
        const std::string value = part.substr(dot + 1);
        if (!column || (op != "eq" && op != "neq" && op != "lt" && op != "lte" && op != "gt" && op != "gte" && op != "in"))
            return std::nullopt;
        Condition c{column, op, {}};
        try {
            std::vector<std::string> raw;
            if (op == "in") {
                if (value.size() < 2 || value.front() != '(' || value.back() != ')')
                    return std::nullopt;
                for (const auto& v : splitTopLevel(value.substr(1, value.size() - 2)))
                    raw.push_back(v);
            } else {
                raw.push_back(value);
            }
            for (const auto& v : raw) {
                const auto converted = rest::toJson(*column, rest::fromText(*column, v));
                c.values.push_back(nlohmann::json::parse(converted.dump()));
            }
        } catch (const rest::RestError&) {
            return std::nullopt;
        }
        filter.conditions.push_back(std::move(c));
    }
    return filter;
}

bool ChangeFilter::matches(const nlohmann::ordered_json& record) const
{
    for (const auto& c : conditions) {
        const auto it = record.find(c.column->name);
        if (it == record.end() || it->is_null())
            return false;
        bool ok = false;
        if (c.op == "in") {
            for (const auto& v : c.values)
                ok = ok || compare(v, *it) == 0;
        } else {
            const int cmp = compare(c.values.front(), *it); // value vs record: reversed sense
            if (c.op == "eq") ok = cmp == 0;
            else if (c.op == "neq") ok = cmp != 0;
            else if (c.op == "lt") ok = cmp > 0;
            else if (c.op == "lte") ok = cmp >= 0;
            else if (c.op == "gt") ok = cmp < 0;
            else if (c.op == "gte") ok = cmp <= 0;
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace penlet::server::realtime
