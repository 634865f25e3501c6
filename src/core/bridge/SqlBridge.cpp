#include "core/bridge/SqlBridge.h"

#include <QDir>
#include <QMutexLocker>

namespace penlet::bridge {

namespace {
const QLatin1String kScheme("sqlite:");
}

SqlBridge::Worker::Worker()
{
    // One thread that never expires: the connection stays with the thread that opened it.
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
}

SqlBridge::SqlBridge(QString directory)
    : m_directory(std::move(directory))
{
}

SqlBridge::~SqlBridge()
{
    // Let every queued job finish, then close each connection on the thread that owns it.
    for (auto& worker : m_workers) {
        worker->pool.waitForDone();
        Worker* w = worker.get();
        w->pool.start([w] { w->connection.reset(); });
        w->pool.waitForDone();
    }
}

QFuture<QString> SqlBridge::load(const QString& connection)
{
    if (!connection.startsWith(kScheme) || connection.size() == kScheme.size())
        return failedFuture<QString>(Error(QStringLiteral("invalid connection url: ") + connection));

    QMutexLocker lock(&m_mutex);
    if (m_loaded.contains(connection)) {
        QPromise<QString> ready;
        ready.start();
        ready.addResult(connection);
        ready.finish();
        return ready.future();
    }
    if (auto pending = m_loading.constFind(connection); pending != m_loading.constEnd())
        return *pending;

    Worker* worker = m_workers.emplace_back(std::make_unique<Worker>()).get();
    const QString path = QDir(m_directory).filePath(connection.mid(kScheme.size()));
    const QString directory = m_directory;
    ++m_openCount;
    // The job takes the lock only after this function has recorded the pending load and let go.
    QFuture<QString> future = runOnPool(worker->pool, [this, worker, path, directory, connection] {
        try {
            if (!QDir().mkpath(directory))
                throw Error(QStringLiteral("unable to open database file"));
            std::unique_ptr<Connection> opened = Connection::open(path);
            QMutexLocker lock(&m_mutex);
            worker->connection = std::move(opened);
            m_loaded.insert(connection, worker);
            m_loading.remove(connection);
            return connection;
        } catch (...) {
            // A failed load is forgotten so that the next load tries again.
            QMutexLocker lock(&m_mutex);
            m_loading.remove(connection);
            throw;
        }
    });
    m_loading.insert(connection, future);
    return future;
}

int SqlBridge::openCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_openCount;
}

SqlBridge::Worker* SqlBridge::find(const QString& connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_loaded.value(connection);
}

} // namespace penlet::bridge
