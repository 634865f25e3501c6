#pragma once

#include "core/bridge/SqlTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

#include <memory>
#include <optional>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace penlet::bridge {

// The current row of a query being stepped through, its columns read by position.
class RowReader
{
public:
    explicit RowReader(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    bool isNull(int column) const;
    QString text(int column) const;
    qint64 integer(int column) const;

private:
    sqlite3_stmt* m_stmt;
};

// One SQLite connection, used synchronously by the thread that owns it. Every failure throws
// penlet::Error with SQLite's own message, unchanged. Local-store code is written against this
// class and runs inside database jobs.
class Connection
{
public:
    // Opens or creates the file; the folder must exist.
    static std::unique_ptr<Connection> open(const QString& filePath);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One statement with parameters bound by position; rows it returns are read and dropped.
    RunResult run(const QString& sql, const SqlParams& params = {});
    QList<SqlRow> all(const QString& sql, const SqlParams& params = {});
    std::optional<SqlRow> first(const QString& sql, const SqlParams& params = {});
    // Hands each row to `fn` while stepping, without building a map per row: for reads of many
    // rows (every entry), where the maps would cost more than the query.
    void forEachRow(const QString& sql, const SqlParams& params,
                    const std::function<void(const RowReader&)>& fn);
    // Runs the statements of a script in order; the first failure stops it (earlier ones stay done).
    void execScript(const QString& script);

    // Puts the file into write-ahead logging. A new file's switch needs a lock that SQLite does
    // not wait for, so another process opening the same new file at once is waited out here.
    void enterWalMode();

    // Runs `fn` inside BEGIN/COMMIT, rolling back when it throws.
    template <typename Fn> auto transaction(Fn&& fn)
    {
        return transactionFrom(QStringLiteral("BEGIN"), std::forward<Fn>(fn));
    }
    // The same, taking the write lock at the start: for work that reads, then writes what it read
    // while another process may do the same (a deferred transaction could not upgrade its lock).
    template <typename Fn> auto immediateTransaction(Fn&& fn)
    {
        return transactionFrom(QStringLiteral("BEGIN IMMEDIATE"), std::forward<Fn>(fn));
    }

    // Whether a transaction is open. SQLite itself ends one after some failures (a full disk, an
    // I/O error), so a writer holding a long transaction asks after an error.
    bool inTransaction() const;
    // Rolls back the open transaction, if any; never throws.
    void rollbackQuietly() noexcept;

    const QString& filePath() const { return m_filePath; }

private:
    Connection(sqlite3* db, QString filePath);
    template <typename Fn> auto transactionFrom(const QString& begin, Fn&& fn)
    {
        run(begin);
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                run(QStringLiteral("COMMIT"));
            } else {
                auto result = fn();
                run(QStringLiteral("COMMIT"));
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }
    void runKept(sqlite3_stmt* stmt, const SqlParams& params);
    QList<SqlRow> collect(const QString& sql, const SqlParams& params, qsizetype maxRows);

    sqlite3* m_db;
    QString m_filePath;
    // Single statements that run() meets are kept prepared (an import runs the same few tens of
    // thousands of times; preparing cost more than running them). Each is reset after every use,
    // so none holds a read snapshot or a lock between calls.
    QHash<QByteArray, sqlite3_stmt*> m_kept;
};

} // namespace penlet::bridge
