#pragma once

#include "core/bridge/Connection.h"
#include "core/common/Async.h"
#include "core/common/Error.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace penlet::bridge {

// The host side of the SQL bridge. A database is loaded by its connection text ("sqlite:" + file
// name, the file living in the bridge's folder) and then addressed by that text. Each loaded file
// has one connection owned by one worker thread that runs jobs strictly in arrival order, so a
// BEGIN … COMMIT group sent as one job can never interleave with another caller's statements.
class SqlBridge
{
public:
    explicit SqlBridge(QString directory);
    ~SqlBridge();

    SqlBridge(const SqlBridge&) = delete;
    SqlBridge& operator=(const SqlBridge&) = delete;

    const QString& directory() const { return m_directory; }

    // Opens or creates the file (and its folder) once; later loads of the same text reuse it.
    // Gives the connection text back. Fails with "invalid connection url: …" or SQLite's message.
    QFuture<QString> load(const QString& connection);

    // Runs fn(Connection&) on the database's worker thread. Fails with
    // "database … not loaded" when `connection` was never loaded.
    template <typename Fn>
    auto job(const QString& connection, Fn fn) -> QFuture<std::invoke_result_t<Fn, Connection&>>
    {
        using Result = std::invoke_result_t<Fn, Connection&>;
        Worker* worker = find(connection);
        if (!worker)
            return failedFuture<Result>(Error(QStringLiteral("database ") + connection + QStringLiteral(" not loaded")));
        return runOnPool(worker->pool, [worker, fn = std::move(fn)]() mutable -> Result {
            return fn(*worker->connection);
        });
    }

    // How many loads reached SQLite (tests check that a shared load opens once).
    int openCount() const;

private:
    struct Worker
    {
        Worker();
        QThreadPool pool;
        std::unique_ptr<Connection> connection;
    };

    Worker* find(const QString& connection) const;

    QString m_directory;
    mutable QMutex m_mutex;
    // Workers live as long as the bridge (jobs hold plain pointers to them); a failed load's
    // worker stays idle without a connection.
    std::vector<std::unique_ptr<Worker>> m_workers;
    QHash<QString, Worker*> m_loaded;
    QHash<QString, QFuture<QString>> m_loading;
    int m_openCount = 0;
};

} // namespace penlet::bridge
