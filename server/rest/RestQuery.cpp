/*
 * Turns a request's query parameters into a RestQuery for one table, resolving every column name
 * against that table and throwing a RestError on any unknown name, operator or malformed value.
 * parseQuery walks the parameters once, sending select, order, limit, offset, columns and
 * on_conflict to their own parsers and treating every other key as a column filter read by
 * parseFilter. splitList is the shared tokenizer beneath the select, order, in and column lists,
 * so quoting and nesting rules hold alike everywhere.
 */
#include "rest/RestQuery.h"

#include "rest/RestErrors.h"
#include "rest/Values.h"

#include <charconv>
#include <set>

namespace penlet::server::rest {
namespace {

const std::set<std::string> reservedParams = {"select", "order", "limit", "offset", "columns", "on_conflict", "apikey"};
const std::set<std::string> operators = {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "in", "is"};

const Column& requireColumn(const Table& table, const std::string& name)
{
    const Column* c = table.column(name);
    if (!c)
        throw unknownColumn(table.name, name);
    return *c;
}

// Accepts only digits that fill the whole text: "10" gives 10, while "10x", "" and "-5" all throw
// (the last parses but fails v < 0).
std::int64_t parseCount(const std::string& what, const std::string& text)
{
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || v < 0)
        throw parseFailure(what + " parameter", text, "expecting a non-negative integer");
    return v;
}

// An empty select text expands to all columns; "*" expands in place, so "*,n:name" yields every
// column plus the alias n for name. Items are taken in the given order and duplicates are kept.
std::vector<SelectItem> parseSelect(const Table& table, const std::string& text)
{
    std::vector<SelectItem> items;
    for (std::string item : splitList(text)) {
        // Blank items from stray commas ("a,,b") are skipped; the blank item that splitList
        // returns for empty text is how an absent select reaches the all-columns branch.
        if (item.empty() || item == "*") {
            if (!item.empty() || text.empty())
                for (const auto& c : table.columns)
                    items.push_back({c.name, &c});
            continue;
        }
        if (item.find_first_of("()") != std::string::npos || item.find("::") != std::string::npos
            || item.find("->") != std::string::npos)
            throw parseFailure("select parameter", text, "embedding, casts and JSON paths are not supported");
        std::string alias = item;
        std::string name = item;
        if (const auto colon = item.find(':'); colon != std::string::npos) {
            alias = item.substr(0, colon);
            name = item.substr(colon + 1);
        }
        items.push_back({alias, &requireColumn(table, name)});
    }
    // A text made only of commas leaves nothing selected, so this falls back to all columns rather
    // than an empty projection.
    if (items.empty())
        for (const auto& c : table.columns)
            items.push_back({c.name, &c});
    return items;
}

// Each item splits on every dot: "name.desc.nullslast" gives three pieces, column name,
// descending, nullsFirst false. Later modifiers win, so "a.asc.desc" sorts descending; nullsFirst
// stays unset when neither nulls modifier appears.
std::vector<OrderTerm> parseOrder(const Table& table, const std::string& text)
{
    std::vector<OrderTerm> terms;
    for (const std::string& item : splitList(text)) {
        std::vector<std::string> pieces;
        std::size_t start = 0;
        for (;;) {
            const auto dot = item.find('.', start);
            pieces.push_back(item.substr(start, dot - start));
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        // An empty item (as in "a,,b") yields a single empty piece and fails here, as does a
        // fourth modifier.
        if (pieces.empty() || pieces.size() > 3 || pieces[0].empty())
            throw parseFailure("order", text, "expecting column.asc|desc[.nullsfirst|.nullslast]");
        OrderTerm term{&requireColumn(table, pieces[0]), false, std::nullopt};
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            if (pieces[i] == "asc") term.descending = false;
            else if (pieces[i] == "desc") term.descending = true;
            else if (pieces[i] == "nullsfirst") term.nullsFirst = true;
            else if (pieces[i] == "nullslast") term.nullsFirst = false;
            else throw parseFailure("order", text, "unexpected \"" + pieces[i] + "\"");
        }
        terms.push_back(term);
    }
    return terms;
}

} // namespace

// Example: a,"b,c",(d,e) splits into a, b,c and (d,e). Backslash escapes only inside quotes,
// keeping the next character and dropping the backslash. Parentheses are kept in the output. At
// least one part is always returned, even for empty text.
std::vector<std::string> splitList(const std::string& text, bool keepQuotes)
{
    std::vector<std::string> parts;
    std::string current;
    bool inQuotes = false;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else if (c == '"') {
                inQuotes = false;
                if (keepQuotes)
                    current += c;
            } else {
                current += c;
            }
        } else if (c == '"') {
            inQuotes = true;
            if (keepQuotes)
                current += c;
        } else if (c == '(') {
            ++depth;
            current += c;
        } else if (c == ')') {
            --depth;
            current += c;
        } else if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// Only the first dot ends the operator, so "eq.1.5" compares against "1.5"; a leading "not." sets
// negate and takes a second operator, as in "not.in.(1,2)".
Filter parseFilter(const Table& table, const std::string& columnName, const std::string& text)
{
    Filter f{&requireColumn(table, columnName), {}, false, {}, {}};
    std::string rest = text;
    auto takeOp = [&]() {
        const auto dot = rest.find('.');
        if (dot == std::string::npos)
            throw parseFailure("filter", text, "expecting operator.value");
        std::string op = rest.substr(0, dot);
        rest = rest.substr(dot + 1);
        return op;
    };
    std::string op = takeOp();
    if (op == "not") {
        f.negate = true;
        op = takeOp();
    }
    if (!operators.count(op))
        throw parseFailure("filter", text, "unknown operator \"" + op + "\"");
    f.op = op;
    if (op == "is") {
        if (rest != "null" && rest != "true" && rest != "false" && rest != "unknown"
            && rest != "not_null")
            throw parseFailure("filter", text, "expecting null, true, false or unknown");
        // The is keyword is stored as text rather than converted, since it names a test rather
        // than a column value.
        f.isValue = rest;
        // IS TRUE and IS FALSE need a Bool column; the error carries status 400 and SQLSTATE
        // 42804.
        if ((rest == "true" || rest == "false") && f.column->type != ColumnType::Bool)
            throw RestError(400, "42804", "argument of IS TRUE must be type boolean, not type "
                                              + std::string(typeName(f.column->type)));
    } else if (op == "in") {
        if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')')
            throw parseFailure("filter", text, "expecting in.(value,...)");
        const std::string inner = rest.substr(1, rest.size() - 2);
        // "in.()" leaves values empty; otherwise each list item is converted against the column's
        // type, with quotes allowing commas inside a value.
        if (!inner.empty())
            for (const std::string& v : splitList(inner))
                f.values.push_back(fromText(*f.column, v));
    } else if (op == "like" || op == "ilike") {
        // The pattern stays a plain string, not converted by column type, with each * turned into
        // the SQL wildcard %: "a*b" becomes "a%b".
        std::string pattern = rest;
        for (char& c : pattern)
            if (c == '*')
                c = '%';
        f.values.push_back(pattern);
    } else {
        f.values.push_back(fromText(*f.column, rest));
    }
    return f;
}

RestQuery parseQuery(const Table& table, const QueryParams& params)
{
    RestQuery q;
    bool haveSelect = false;
    // Parameters apply in iteration order, so a repeated select, order, limit or offset keeps the
    // last one, while repeated filters all accumulate.
    for (const auto& [key, value] : params) {
        if (key == "select") {
            q.select = parseSelect(table, value);
            haveSelect = true;
        } else if (key == "order") {
            q.order = parseOrder(table, value);
        } else if (key == "limit") {
            q.limit = parseCount("limit", value);
        } else if (key == "offset") {
            q.offset = parseCount("offset", value);
        } else if (key == "columns") {
            std::vector<std::string> cols;
            for (const auto& c : splitList(value)) {
                const std::string name(c);
                // Unknown names here raise the body-column error instead of requireColumn's, since
                // these columns name fields of the written body.
                if (!table.column(name))
                    throw unknownBodyColumn(table.name, name);
                cols.push_back(name);
            }
            q.columns = cols;
        } else if (key == "on_conflict") {
            std::vector<std::string> cols;
            for (const auto& c : splitList(value))
                cols.push_back(requireColumn(table, c).name);
            q.onConflict = cols;
        } else if (key == "apikey") {
            continue;
        } else if (key == "or" || key == "and" || key.rfind("not.", 0) == 0) {
            throw parseFailure("logic tree", value, "or/and filters are not supported by this server");
        } else {
            q.filters.push_back(parseFilter(table, key, value));
        }
    }
    (void)reservedParams;
    // Without a select parameter every column is returned, the same as select=*.
    if (!haveSelect)
        q.select = parseSelect(table, std::string());
    return q;
}

} // namespace penlet::server::rest
