/*
 * Wraps one SQLite handle so store code can run statements, read rows as name-to-value maps or
 * through a positional reader, run split scripts and group work into transactions, turning each
 * SQLite failure into an Error with SQLite's message. run() keeps single-statement texts prepared
 * in m_kept, keyed by their UTF-8 bytes, and runKept resets each one after use; other texts are
 * prepared per call and may hold several statements. all, first and forEachRow prepare afresh on
 * every call, and the Statement deleter finalizes on return or throw. The handle is opened with
 * SQLITE_OPEN_NOMUTEX, so calls must come from one thread at a time.
 */
#include "core/bridge/Connection.h"

#include "core/bridge/SqlScript.h"
#include "core/common/Error.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

#include <memory>

namespace penlet::bridge {
namespace {

// Serves both as SQLite's busy wait and as the cap on enterWalMode's own retry loop, so the two
// waits last equally long.
constexpr int kBusyTimeoutMs = 5000;

// sqlite3_errmsg reports the latest failure on db, so this must run before any other call on the
// handle replaces that message.
[[noreturn]] void throwSqlite(sqlite3* db)
{
    throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
}

struct StatementDeleter
{
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Compiles only the first statement of sql; any text after it is ignored. A null result means
// there was no statement, and callers treat that as an empty read.
Statement prepare(sqlite3* db, const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK)
        throwSqlite(db);
    if (!raw) // only white space or a comment: nothing to run
        return nullptr;
    return Statement(raw);
}

// Value i goes to SQLite's 1-based slot i+1. Bool and the listed integer types bind as INTEGER
// through toLongLong (true binds 1). Text is copied by SQLite (SQLITE_TRANSIENT) because the UTF-8
// buffer dies at the end of its case. Any other type throws before the statement runs. A value
// beyond the statement's slot count makes the bind fail, and that also throws.
void bindAll(sqlite3* db, sqlite3_stmt* stmt, const SqlParams& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& value = params.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        switch (value.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QString: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default:
            throw Error(QStringLiteral("unsupported datatype: ") + QString::fromLatin1(value.typeName()));
        }
        if (rc != SQLITE_OK)
            throwSqlite(db);
    }
}

// Enough for every fixed statement of the store; texts built per call (IN lists) past it are
// prepared each time as before.
constexpr qsizetype MAX_KEPT_STATEMENTS = 128;

// Used to tell whether a prepared statement was the whole text. A trailing comment is not blank,
// so a text ending in one is not kept.
bool onlyBlanks(const char* from, const char* end)
{
    for (; from < end; ++from) {
        if (*from != ' ' && *from != '\t' && *from != '\n' && *from != '\r')
            return false;
    }
    return true;
}

// Steps a statement to its end, dropping any rows; the error message is read before anything
// resets the statement.
void stepToEnd(sqlite3* db, sqlite3_stmt* stmt)
{
    int rc;
    // Rows from a statement that returns them are stepped over and discarded.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throwSqlite(db);
}

// Chooses by the value's storage type in the current row, not the declared column type, so one
// column can give qint64 in one row and QString in another.
QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_NULL:
        return QVariant();
    default:
        throw Error(QStringLiteral("unsupported datatype: BLOB"));
    }
}

} // namespace

// A failed sqlite3_open_v2 may still return a handle. That handle carries the detailed message and
// has to be closed. Without a handle, the message comes from the result code.
std::unique_ptr<Connection> Connection::open(const QString& filePath)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(filePath.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Error(message);
    }
    // Keeps result codes primary, so enterWalMode's comparison with SQLITE_BUSY matches every busy
    // variant.
    sqlite3_extended_result_codes(db, 0);
    // Another process (penlet-cli beside the app) may hold the write lock for a moment.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Connection>(new Connection(db, filePath));
}

Connection::Connection(sqlite3* db, QString filePath) : m_db(db), m_filePath(std::move(filePath)) {}

// Kept statements are finalized first because sqlite3_close refuses to close a handle that still
// has unfinalized statements.
Connection::~Connection()
{
    for (sqlite3_stmt* stmt : std::as_const(m_kept))
        sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

// Kept lookup uses the exact bytes, so texts that differ only in spacing are kept separately.
// Example: "DELETE FROM a WHERE id=?; DELETE FROM b WHERE id=?" with [1, 2]. The first prepare is
// not whole (a statement follows) and binds mid(0,1)=[1]. The second starts past the beginning and
// binds mid(1,1)=[2]. Neither is kept.
RunResult Connection::run(const QString& sql, const SqlParams& params)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_stmt* kept = m_kept.value(utf8)) {
        runKept(kept, params);
        return {sqlite3_last_insert_rowid(m_db), sqlite3_changes64(m_db)};
    }
    // A text may hold several statements on one line ("DELETE …; DELETE …"): run them all in order,
    // each taking its share of the parameters, rather than silently dropping all but the first.
    const char* next = utf8.constData();
    const char* const end = next + utf8.size();
    qsizetype used = 0;
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // SQLite reads at most end-next bytes, and tail points just past the statement it
        // compiled.
        if (sqlite3_prepare_v2(m_db, next, int(end - next), &raw, &tail) != SQLITE_OK)
            throwSqlite(m_db);
        // Only a statement that starts the text and reaches its end (trailing blanks allowed) may
        // be kept, because the hash key is the whole text.
        const bool whole = next == utf8.constData() && onlyBlanks(tail, end);
        next = tail;
        if (!raw) // only white space or a comment left
            break;
        // Once 128 texts are kept, new texts are prepared and finalized on every call; nothing is
        // evicted.
        if (whole && m_kept.size() < MAX_KEPT_STATEMENTS) {
            // m_kept now owns raw. It must not be wrapped in a Statement, which would finalize it.
            m_kept.insert(utf8, raw);
            runKept(raw, params);
            break;
        }
        // Finalizes raw when this pass ends or when a bind or step throws.
        Statement stmt(raw);
        const int wanted = sqlite3_bind_parameter_count(raw);
        // When params run short, mid gives fewer values or none, and the unbound slots stay NULL.
        bindAll(m_db, raw, params.mid(used, wanted));
        used += wanted;
        stepToEnd(m_db, raw);
    }
    // Both values come from the handle, so they reflect the most recent statement that inserted or
    // changed rows.
    return {sqlite3_last_insert_rowid(m_db), sqlite3_changes64(m_db)};
}

// The guard's destructor resets the statement and clears its bindings both on return and on throw.
// A failed bind or step therefore still leaves the kept statement ready and holding no lock.
// Values past the statement's slot count are ignored here.
void Connection::runKept(sqlite3_stmt* stmt, const SqlParams& params)
{
    struct ResetAfterUse
    {
        sqlite3_stmt* stmt;
        ~ResetAfterUse()
        {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } reset{stmt};
    bindAll(m_db, stmt, params.mid(0, sqlite3_bind_parameter_count(stmt)));
    stepToEnd(m_db, stmt);
}

// Needed because text() and integer() cannot show NULL: a NULL reads as empty text or as 0.
bool RowReader::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString RowReader::text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

// SQLite converts other storage types, so NULL gives 0 and a REAL is truncated.
qint64 RowReader::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

// One RowReader is shared by every call and reads whatever row stmt holds at that moment, so fn
// must not keep it past its call. An exception from fn propagates, and stmt is still finalized.
void Connection::forEachRow(const QString& sql, const SqlParams& params,
                            const std::function<void(const RowReader&)>& fn)
{
    Statement stmt = prepare(m_db, sql);
    if (!stmt)
        return;
    bindAll(m_db, stmt.get(), params);
    const RowReader row(stmt.get());
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        fn(row);
    if (rc != SQLITE_DONE)
        throwSqlite(m_db);
}

// -1 never equals a list size, so every row is collected.
QList<SqlRow> Connection::all(const QString& sql, const SqlParams& params)
{
    return collect(sql, params, -1);
}

// Column names are read once before stepping. Two columns with the same name leave only the later
// value in each row map. With maxRows 1, the loop stops after one row without stepping again.
QList<SqlRow> Connection::collect(const QString& sql, const SqlParams& params, qsizetype maxRows)
{
    QList<SqlRow> rows;
    Statement stmt = prepare(m_db, sql);
    if (!stmt)
        return rows;
    bindAll(m_db, stmt.get(), params);
    const int columns = sqlite3_column_count(stmt.get());
    QStringList names;
    names.reserve(columns);
    for (int c = 0; c < columns; ++c)
        names.append(QString::fromUtf8(sqlite3_column_name(stmt.get(), c)));
    int rc = SQLITE_DONE;
    while (rows.size() != maxRows && (rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        SqlRow row;
        for (int c = 0; c < columns; ++c)
            row.insert(names.at(c), columnValue(stmt.get(), c));
        rows.append(std::move(row));
    }
    // When the cap stopped the loop, rc is SQLITE_ROW rather than an error, and the size check
    // keeps that from being thrown.
    if (rows.size() != maxRows && rc != SQLITE_DONE)
        throwSqlite(m_db);
    return rows;
}

std::optional<SqlRow> Connection::first(const QString& sql, const SqlParams& params)
{
    // Stepping stops at the first row, so a caller need not add LIMIT 1 for speed.
    QList<SqlRow> rows = collect(sql, params, 1);
    if (rows.isEmpty())
        return std::nullopt;
    return std::move(rows.first());
}

// Each piece goes through run(). A piece that splitSqlScript left holding several statements still
// runs them all, and single-statement pieces join m_kept until the cap is reached.
void Connection::execScript(const QString& script)
{
    for (const QString& statement : splitSqlScript(script))
        run(statement);
}

void Connection::enterWalMode()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int rc = sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if (rc != SQLITE_BUSY || waited.elapsed() >= kBusyTimeoutMs)
            throwSqlite(m_db);
        QThread::msleep(5);
    }
}

// Autocommit is off only while a transaction is open, so an end forced by SQLite shows up here.
bool Connection::inTransaction() const
{
    return !sqlite3_get_autocommit(m_db);
}

// The ROLLBACK's result is ignored, which is what lets this stay noexcept inside catch blocks such
// as transactionFrom's.
void Connection::rollbackQuietly() noexcept
{
    // A failed COMMIT may already have ended the transaction; nothing to undo then.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace penlet::bridge
