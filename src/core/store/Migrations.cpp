#include "core/store/Migrations.h"

#include "core/bridge/Connection.h"

#include <optional>

namespace penlet::store {
namespace {

using bridge::Connection;

bool hasTable(Connection& db, const QString& table)
{
    return db.first(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .has_value();
}

bool hasColumn(Connection& db, const QString& column)
{
    return db.first(QStringLiteral("SELECT 1 FROM pragma_table_info('entries') WHERE name = ?"), {column})
        .has_value();
}

void addColumnIfMissing(Connection& db, const QString& column)
{
    if (!hasColumn(db, column))
        db.run(QStringLiteral("ALTER TABLE entries ADD COLUMN ") + column + QStringLiteral(" TEXT"));
}

std::optional<QString> meta(Connection& db, const QString& key)
{
    const auto row = db.first(QStringLiteral("SELECT value FROM _meta WHERE key = ?"), {key});
    if (!row)
        return std::nullopt;
    return row->value(QStringLiteral("value")).toString();
}

void setMeta(Connection& db, const QString& key, const QString& value)
{
    db.run(QStringLiteral("INSERT INTO _meta (key, value) VALUES (?, ?) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
           {key, value});
}

// Reads a stored version the forgiving way earlier releases wrote and read it: leading blanks,
// an optional sign, then digits; anything after the digits is ignored. No digits: no version.
std::optional<int> parseVersion(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed.at(i) == u'-' || trimmed.at(i) == u'+'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < trimmed.size() && trimmed.at(i).isDigit() && trimmed.at(i).unicode() < 128)
        ++i;
    if (i == digitsStart)
        return std::nullopt;
    bool ok = false;
    const int value = trimmed.left(i).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

const QString kCurrentEntriesColumns =
    QStringLiteral("id TEXT PRIMARY KEY, date TEXT, entry_type TEXT NOT NULL DEFAULT 'journal', "
                   "encrypted_blob TEXT NOT NULL, nonce TEXT NOT NULL, created_at TEXT NOT NULL, "
                   "updated_at TEXT NOT NULL, sync_status TEXT DEFAULT 'dirty'");

// Copies the entries into a table of the given columns and puts it in place of the old one.
void replaceEntriesTable(Connection& db, const QString& columns, const QString& targetColumns,
                         const QString& sourceColumns, const QString& createIndex)
{
    db.run(QStringLiteral("CREATE TABLE entries_new (") + columns + u')');
    db.run(QStringLiteral("INSERT INTO entries_new (") + targetColumns + QStringLiteral(") SELECT ") +
           sourceColumns + QStringLiteral(" FROM entries"));
    db.run(QStringLiteral("DROP TABLE entries"));
    db.run(QStringLiteral("ALTER TABLE entries_new RENAME TO entries"));
    db.run(createIndex);
}

// Layout 1 → 2: the plaintext body moves into the envelope columns, marked "PLAINTEXT".
void rebuildA(Connection& db)
{
    db.immediateTransaction([&] {
        if (!hasColumn(db, QStringLiteral("content")))
            return;
        addColumnIfMissing(db, QStringLiteral("encrypted_blob"));
        addColumnIfMissing(db, QStringLiteral("nonce"));
        db.run(QStringLiteral("UPDATE entries SET encrypted_blob = content, nonce = 'PLAINTEXT' "
                              "WHERE encrypted_blob IS NULL"));
        replaceEntriesTable(
            db,
            QStringLiteral("id TEXT PRIMARY KEY, date TEXT NOT NULL, encrypted_blob TEXT NOT NULL, "
                           "nonce TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                           "sync_status TEXT DEFAULT 'dirty'"),
            QStringLiteral("id, date, encrypted_blob, nonce, created_at, updated_at, sync_status"),
            QStringLiteral("id, date, encrypted_blob, nonce, created_at, updated_at, sync_status"),
            QStringLiteral("CREATE UNIQUE INDEX idx_entries_date ON entries(date)"));
    });
}

// Layout 2 → 3: entry types arrive and dates become optional, so several entries may share a day.
void rebuildB(Connection& db)
{
    db.immediateTransaction([&] {
        if (hasColumn(db, QStringLiteral("entry_type")))
            return;
        replaceEntriesTable(
            db, kCurrentEntriesColumns,
            QStringLiteral("id, date, entry_type, encrypted_blob, nonce, created_at, updated_at, "
                           "sync_status"),
            QStringLiteral("id, date, 'journal', encrypted_blob, nonce, created_at, updated_at, "
                           "sync_status"),
            QStringLiteral("CREATE INDEX idx_entries_date_type ON entries(date, entry_type)"));
    });
}

// A new file gets the layout-3 table at once; an existing one is rebuilt into it when needed.
void createOrRebuildEntries(Connection& db)
{
    const bool created = db.immediateTransaction([&] {
        if (hasTable(db, QStringLiteral("entries")))
            return false;
        db.run(QStringLiteral("CREATE TABLE entries (") + kCurrentEntriesColumns + u')');
        db.run(QStringLiteral("CREATE INDEX idx_entries_date_type ON entries(date, entry_type)"));
        return true;
    });
    if (!created)
        rebuildB(db);
}

void bringEntriesToLayout3(Connection& db, std::optional<int> version)
{
    if (!version)
        return; // an unreadable stamp takes none of the branches
    if (*version < 1) {
        rebuildA(db); // only a layout-1 table has `content`
        createOrRebuildEntries(db);
    } else if (*version <= 2) {
        rebuildA(db); // does nothing once `content` is gone
        rebuildB(db);
    } else {
        rebuildB(db);
    }
}

void widenLegacyDates(Connection& db)
{
    if (meta(db, QStringLiteral("dates_iso_v4")) == u"1")
        return;
    db.run(QStringLiteral("UPDATE entries SET date = date || 'T00:00:00.000Z' "
                          "WHERE date IS NOT NULL AND length(date) = 10 AND instr(date, 'T') = 0"));
    setMeta(db, QStringLiteral("dates_iso_v4"), QStringLiteral("1"));
}

void addTrashAndTagIndex(Connection& db)
{
    if (meta(db, QStringLiteral("migrated_v5")) == u"1")
        return;
    addColumnIfMissing(db, QStringLiteral("deleted_at"));
    db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS entry_tags (entry_id TEXT NOT NULL, tag TEXT NOT NULL, "
                          "PRIMARY KEY (entry_id, tag))"));
    db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_entry_tags_tag ON entry_tags(tag)"));
    setMeta(db, QStringLiteral("migrated_v5"), QStringLiteral("1"));
}

void addConflictBookkeeping(Connection& db)
{
    if (!hasColumn(db, QStringLiteral("base_updated_at"))) {
        db.run(QStringLiteral("ALTER TABLE entries ADD COLUMN base_updated_at TEXT"));
        // Rows the backend already holds are based on the version they were synced at.
        db.run(QStringLiteral("UPDATE entries SET base_updated_at = updated_at "
                              "WHERE base_updated_at IS NULL AND sync_status = 'synced'"));
    }
    if (!hasColumn(db, QStringLiteral("conflict_remote_blob"))) {
        db.run(QStringLiteral("ALTER TABLE entries ADD COLUMN conflict_remote_blob TEXT"));
        addColumnIfMissing(db, QStringLiteral("conflict_remote_nonce"));
        addColumnIfMissing(db, QStringLiteral("conflict_remote_updated_at"));
    }
}

void addTagIndexStamp(Connection& db)
{
    if (hasColumn(db, QStringLiteral("tags_indexed_at")))
        return;
    db.run(QStringLiteral("ALTER TABLE entries ADD COLUMN tags_indexed_at TEXT"));
    db.run(QStringLiteral("UPDATE entries SET tags_indexed_at = updated_at "
                          "WHERE id IN (SELECT DISTINCT entry_id FROM entry_tags)"));
}

void createLaterTables(Connection& db)
{
    db.run(
        QStringLiteral("CREATE TABLE IF NOT EXISTS tag_order (parent_path TEXT NOT NULL, name TEXT NOT NULL, "
                       "position INTEGER NOT NULL, updated_at TEXT NOT NULL, "
                       "sync_status TEXT NOT NULL DEFAULT 'dirty', PRIMARY KEY (parent_path, name))"));
    db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tag_order_parent ON tag_order(parent_path)"));
    db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tag_order_dirty ON tag_order(sync_status)"));
    db.run(
        QStringLiteral("CREATE TABLE IF NOT EXISTS app_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL, sync_status TEXT NOT NULL DEFAULT 'dirty')"));
}

} // namespace

// Indexes in the lists' default orders (live entries of one type, pins first), so a page of 30
// walks an index instead of sorting every entry. They change no stored value.
void addListIndexes(Connection& db)
{
    db.execScript(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_entries_list_dated ON entries(entry_type, "
                                 "pinned_at DESC, (date IS NULL), "
                                 "date DESC, updated_at DESC, id) WHERE deleted_at IS NULL;\n"
                                 "CREATE INDEX IF NOT EXISTS idx_entries_list_edited ON entries(entry_type, "
                                 "pinned_at DESC, updated_at DESC, id) "
                                 "WHERE deleted_at IS NULL;\n"
                                 "CREATE INDEX IF NOT EXISTS idx_entries_list_created ON entries(entry_type, "
                                 "pinned_at DESC, created_at DESC, id) "
                                 "WHERE deleted_at IS NULL;\n"
                                 // The calendar's month and the day look-ups: a range of live journal dates
                                 // read from the index alone, never the rows with their bodies.
                                 "CREATE INDEX IF NOT EXISTS idx_entries_days ON entries(entry_type, date, "
                                 "id) WHERE deleted_at IS NULL;"));
}

void runMigrations(Connection& db)
{
    db.enterWalMode();
    db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS _meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));

    const std::optional<QString> stored = meta(db, QStringLiteral("schema_version"));
    bringEntriesToLayout3(db, stored ? parseVersion(*stored) : std::optional<int>(0));

    // Each step checks and acts holding the write lock, so processes opening the file at once (the
    // app beside penlet-cli) take turns and a later one finds the step done. There is no enclosing
    // transaction: steps done before a failure stay done, and the next opening resumes.
    const auto inTurn = [&db](auto step) { db.immediateTransaction([&] { step(db); }); };
    inTurn(widenLegacyDates);
    inTurn(addTrashAndTagIndex);
    inTurn([](Connection& c) { addColumnIfMissing(c, QStringLiteral("icon")); });
    inTurn(addConflictBookkeeping);
    inTurn(addTagIndexStamp);
    db.run(QStringLiteral("CREATE TABLE IF NOT EXISTS pending_deletions (id TEXT PRIMARY KEY, "
                          "queued_at TEXT NOT NULL)"));
    inTurn([](Connection& c) { addColumnIfMissing(c, QStringLiteral("pinned_at")); });
    createLaterTables(db);
    addListIndexes(db);

    setMeta(db, QStringLiteral("schema_version"), QString::number(kSchemaVersion));
}

} // namespace penlet::store
