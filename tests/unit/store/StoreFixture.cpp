/*
 * Helpers for store tests that inspect a database file directly. seed runs a script through its
 * own connection before the app opens the file. The free functions read entries column order,
 * table and index names, _meta values and whole tables as text lines for before/after comparisons.
 */
#include "StoreFixture.h"

namespace penlet::store::test {

void StoreFixture::seed(const QString& script)
{
    // The connection is local to seed and goes out of scope when the script has run.
    auto db = bridge::Connection::open(dbPath());
    db->execScript(script);
}

QStringList entryColumns(bridge::Connection& db)
{
    QStringList names;
    // cid is the declared column position, so the list can be compared in order against an
    // expected layout.
    for (const auto& row : db.all(QStringLiteral("SELECT name FROM pragma_table_info('entries') ORDER BY cid")))
        names.append(row.value(QStringLiteral("name")).toString());
    return names;
}

static QStringList namesOf(bridge::Connection& db, const QString& type)
{
    QStringList names;
    // Skips SQLite's own objects, whose names start with sqlite_, and sorts by name so lists
    // compare the same on every run.
    for (const auto& row : db.all(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? "
                                                 "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
                                  {type}))
        names.append(row.value(QStringLiteral("name")).toString());
    return names;
}

QStringList tableNames(bridge::Connection& db) { return namesOf(db, QStringLiteral("table")); }
QStringList indexNames(bridge::Connection& db) { return namesOf(db, QStringLiteral("index")); }

QString metaValue(bridge::Connection& db, const QString& key)
{
    const auto row = db.first(QStringLiteral("SELECT value FROM _meta WHERE key = ?"), {key});
    // A missing key gives the marker "<missing>", so an absent row and an empty value fail an
    // assertion differently.
    return row ? row->value(QStringLiteral("value")).toString() : QStringLiteral("<missing>");
}

QStringList dump(bridge::Connection& db, const QString& table)
{
    QStringList lines;
    // The table name is pasted into the SQL, so callers pass a plain table name. Each row becomes
    // key=value cells joined by '|', for example "id=1|icon=NULL", with NULL for invalid values.
    for (const auto& row : db.all(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1"))) {
        QStringList cells;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            cells.append(it.key() + u'=' + (it->isValid() ? it->toString() : QStringLiteral("NULL")));
        lines.append(cells.join(u'|'));
    }
    return lines;
}

} // namespace penlet::store::test
