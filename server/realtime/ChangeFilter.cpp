/*
 * Parses realtime subscription filters with the REST filter parser, keeping only comparison
 * operators. matches tests a row's JSON against every condition, after reading each value with its
 * column's own rules.
 */
#include "realtime/ChangeFilter.h"

#include "rest/RestErrors.h"
#include "rest/Values.h"

#include <set>

namespace penlet::server::realtime {
namespace {

// These are the operators matches() can evaluate. Any other operator that parseFilter accepts
// makes the whole filter unusable.
const std::set<std::string> changeOperators = {"eq", "neq", "lt", "lte", "gt", "gte", "in"};

// Both values were read with the same column's input rules, so they hold the same alternative.
int compare(const SqlValue& a, const SqlValue& b)
{
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Values of different alternatives are ordered by variant index. Alternatives other than
    // integer, string and blob compare equal.
    if (a.index() != b.index())
        return sign(a.index(), b.index());
    if (const auto* i = std::get_if<std::int64_t>(&a))
        return sign(*i, std::get<std::int64_t>(b));
    if (const auto* s = std::get_if<std::string>(&a))
        return sign(s->compare(std::get<std::string>(b)), 0);
    if (const auto* blob = std::get_if<Blob>(&a))
        return sign(blob->bytes.compare(std::get<Blob>(b).bytes), 0);
    return 0;
}

} // namespace

std::optional<ChangeFilter> parseChangeFilter(const rest::Table& table, const std::string& text)
{
    ChangeFilter filter;
    // An empty filter has no conditions, so it matches every record.
    if (text.empty())
        return filter;
    try {
        for (const std::string& part : rest::splitList(text, true)) {
            const auto eq = part.find('=');
            // Each part has the form column=op.value: "user_id=eq.abc" splits into "user_id" and
            // "eq.abc". A part without '=' rejects the filter.
            if (eq == std::string::npos)
                return std::nullopt;
            rest::Filter f = rest::parseFilter(table, part.substr(0, eq), part.substr(eq + 1));
            if (!changeOperators.count(f.op))
                return std::nullopt;
            filter.conditions.push_back(std::move(f));
        }
    } catch (const rest::RestError&) {
        return std::nullopt;
    }
    return filter;
}

bool ChangeFilter::matches(const nlohmann::ordered_json& record) const
{
    for (const auto& c : conditions) {
        const auto it = record.find(c.column->name);
        // A comparison with NULL is never true, negated or not.
        if (it == record.end() || it->is_null())
            return false;
        SqlValue value;
        try {
            value = rest::fromJson(*c.column, nlohmann::json(*it));
        } catch (const rest::RestError&) {
            // A stored value that the column cannot read fails the condition.
            return false;
        }
        bool ok = false;
        if (c.op == "in") {
            // "in" holds when any listed value is equal.
            for (const auto& v : c.values)
                ok = ok || compare(value, v) == 0;
        } else {
            const int cmp = compare(value, c.values.front());
            if (c.op == "eq")
                ok = cmp == 0;
            else if (c.op == "neq")
                ok = cmp != 0;
            else if (c.op == "lt")
                ok = cmp < 0;
            else if (c.op == "lte")
                ok = cmp <= 0;
            else if (c.op == "gt")
                ok = cmp > 0;
            else if (c.op == "gte")
                ok = cmp >= 0;
        }
        // negate inverts the result: not.eq against an equal value gives ok true with negate true,
        // so the row is rejected.
        if (ok == c.negate)
            return false;
    }
    return true;
}

} // namespace penlet::server::realtime
