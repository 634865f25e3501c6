/*
 * Builds parameterized SQL for one table in SQLite or PostgreSQL. Identifiers are quoted, and each
 * value is pushed into a bind list in the order its "?" appears in the text. Owned queries start
 * with the owner-column equality, then append filter predicates, then optional ordering and
 * paging. Single-row statements address the row through the primary key, keys[0]. The free
 * functions filterSql and orderSql depend only on the Filter and OrderTerm values they receive.
 */
#include "rest/SqlCompiler.h"

namespace penlet::server::rest {

std::string quoted(const std::string& identifier)
{
    // Example: tag_order becomes "tag_order".
    return '"' + identifier + '"';
}

std::string SqlCompiler::selectFrom() const
{
    std::string sql = "SELECT ";
    // Every column is listed explicitly in table order, which fetchRows relies on to place each
    // value.
    for (std::size_t i = 0; i < m_table.columns.size(); ++i)
        sql += (i ? ", " : "") + quoted(m_table.columns[i].name);
    return sql + " FROM " + quoted(m_table.name);
}

std::string SqlCompiler::whereOwned(const std::string& ownerId, const RestQuery& query,
                                    std::vector<SqlValue>& binds) const
{
    // The owner id is bound first because its "?" comes before every filter placeholder.
    binds.push_back(ownerId);
    return " WHERE " + quoted(std::string(ownerColumn)) + " = ?" + filterSql(query.filters, binds);
}

std::string SqlCompiler::whereEqual(const std::vector<std::string>& columns, const std::vector<SqlValue>& row,
                                    std::vector<SqlValue>& binds) const
{
    std::string where;
    for (const auto& name : columns) {
        where += (where.empty() ? " WHERE " : " AND ") + quoted(name) + " = ?";
        // Each named column must exist in the table; `row` is a full row in table order, indexed
        // through indexOf.
        binds.push_back(row[m_table.indexOf(m_table.column(name))]);
    }
    return where;
}

std::string SqlCompiler::limitSql(const RestQuery& q) const
{
    std::string sql;
    if (q.limit)
        sql += " LIMIT " + std::to_string(*q.limit);
    if (q.offset && !q.limit) // SQLite takes an offset only after a limit
        sql += m_dialect == Dialect::Sqlite ? " LIMIT -1" : " LIMIT ALL";
    if (q.offset)
        sql += " OFFSET " + std::to_string(*q.offset);
    return sql;
}

CompiledSql SqlCompiler::selectOwned(const std::string& ownerId, const RestQuery& query, bool window) const
{
    CompiledSql c;
    c.sql = selectFrom() + whereOwned(ownerId, query, c.binds);
    // Without `window`, every matching owned row is selected, in no set order and without paging.
    if (window)
        c.sql += orderSql(query.order) + limitSql(query);
    return c;
}

CompiledSql SqlCompiler::countOwned(const std::string& ownerId, const RestQuery& query) const
{
    CompiledSql c;
    // The count uses the same owner and filter predicates but never ordering or paging, so the
    // total ignores limit and offset.
    c.sql = "SELECT COUNT(*) FROM " + quoted(m_table.name) + whereOwned(ownerId, query, c.binds);
    return c;
}

CompiledSql SqlCompiler::selectMatching(const std::vector<std::string>& columns,
                                        const std::vector<SqlValue>& row) const
{
    CompiledSql c;
    c.sql = selectFrom() + whereEqual(columns, row, c.binds);
    return c;
}

CompiledSql SqlCompiler::selectByKey(const std::vector<SqlValue>& row) const
{
    // keys.front() is the primary key, so this matches at most one row.
    return selectMatching(m_table.keys.front().columns, row);
}

CompiledSql SqlCompiler::insert(const std::vector<SqlValue>& row) const
{
    CompiledSql c;
    std::string cols, marks;
    for (const auto& column : m_table.columns) {
        cols += (cols.empty() ? "" : ", ") + quoted(column.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    c.sql = "INSERT INTO " + quoted(m_table.name) + " (" + cols + ") VALUES (" + marks + ")";
    // The binds are the row itself, so `row` must hold one value per column, in table order.
    c.binds = row;
    return c;
}

CompiledSql SqlCompiler::insertUnlessConflicting(const std::vector<SqlValue>& row, const UniqueKey& key) const
{
    CompiledSql c = insert(row);
    std::string target;
    for (const auto& name : key.columns)
        target += (target.empty() ? "" : ", ") + quoted(name);
    // Example for tag_order's primary key: ON CONFLICT ("user_id", "parent_path", "name") DO
    // NOTHING.
    c.sql += " ON CONFLICT (" + target + ") DO NOTHING";
    return c;
}

CompiledSql SqlCompiler::update(const std::vector<SqlValue>& old, const std::vector<SqlValue>& row,
                                const std::vector<bool>& mask) const
{
    CompiledSql c;
    std::string sets;
    for (std::size_t i = 0; i < m_table.columns.size(); ++i) {
        // `mask` holds one flag per column; unmasked columns keep their stored values.
        if (!mask[i])
            continue;
        sets += (sets.empty() ? "" : ", ") + quoted(m_table.columns[i].name) + " = ?";
        c.binds.push_back(row[i]);
    }
    // An empty CompiledSql signals executeWrite to skip the statement.
    if (sets.empty())
        return {};
    // SET values are bound before key values, matching their placeholder order. The key values
    // come from `old`, so the statement still finds the original row even if a key column is being
    // changed.
    c.sql = "UPDATE " + quoted(m_table.name) + " SET " + sets +
            whereEqual(m_table.keys.front().columns, old, c.binds);
    return c;
}

CompiledSql SqlCompiler::lockedForWrite(CompiledSql select) const
{
    // SQLite gets the selection unchanged.
    if (m_dialect == Dialect::Postgres)
        select.sql += " FOR UPDATE";
    return select;
}

CompiledSql SqlCompiler::remove(const std::vector<SqlValue>& row) const
{
    CompiledSql c;
    c.sql = "DELETE FROM " + quoted(m_table.name) + whereEqual(m_table.keys.front().columns, row, c.binds);
    return c;
}

std::string filterSql(const std::vector<Filter>& filters, std::vector<SqlValue>& binds)
{
    std::string sql;
    for (const auto& f : filters) {
        const std::string col = quoted(f.column->name);
        std::string p;
        // "true" and "false" compare against the stored integer forms 1 and 0. IS NOT DISTINCT
        // FROM never matches a NULL row against them. Any isValue other than null, unknown,
        // not_null or true compares with 0.
        if (f.op == "is") {
            if (f.isValue == "null" || f.isValue == "unknown")
                p = col + " IS NULL";
            else if (f.isValue == "not_null")
                p = col + " IS NOT NULL";
            else
                p = col + (f.isValue == "true" ? " IS NOT DISTINCT FROM 1" : " IS NOT DISTINCT FROM 0");
        } else if (f.op == "in") {
            // An empty in-list matches nothing; it is written as the constant FALSE and binds no
            // values.
            if (f.values.empty()) {
                p = "FALSE";
            } else {
                p = col + " IN (";
                for (std::size_t i = 0; i < f.values.size(); ++i) {
                    p += i ? ", ?" : "?";
                    binds.push_back(f.values[i]);
                }
                p += ")";
            }
        } else {
            static const std::pair<const char*, const char*> sqlOps[] = {{"eq", " = ?"},
                                                                         {"neq", " <> ?"},
                                                                         {"gt", " > ?"},
                                                                         {"gte", " >= ?"},
                                                                         {"lt", " < ?"},
                                                                         {"lte", " <= ?"},
                                                                         {"like", " LIKE ? ESCAPE '\\'"}};
            if (f.op == "ilike") {
                // Both sides are lowered, so the match ignores the letter case that lower() folds.
                p = "lower(" + col + ") LIKE lower(?) ESCAPE '\\'";
            } else {
                for (const auto& [name, text] : sqlOps)
                    if (f.op == name)
                        p = col + text;
            }
            // Every operator other than "is" and "in" binds its single value from
            // f.values.front(), which must exist.
            binds.push_back(f.values.front());
        }
        // Example: not.eq on id gives ` AND NOT ("id" = ?)`.
        sql += f.negate ? " AND NOT (" + p + ")" : " AND " + p;
    }
    return sql;
}

std::string orderSql(const std::vector<OrderTerm>& order)
{
    std::string sql;
    for (const auto& t : order) {
        sql += sql.empty() ? " ORDER BY " : ", ";
        sql += quoted(t.column->name) + (t.descending ? " DESC" : " ASC");
        // PostgreSQL sorts NULL as the largest value unless told otherwise.
        const bool nullsFirst = t.nullsFirst.value_or(t.descending);
        // Example: descending with no explicit setting gives NULLS FIRST and ascending gives NULLS
        // LAST, on both stores alike.
        sql += nullsFirst ? " NULLS FIRST" : " NULLS LAST";
    }
    return sql;
}

} // namespace penlet::server::rest
