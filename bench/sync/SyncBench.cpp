// Initial sync of 5,000 entries from device A to an empty device B through a real penlet-server on
// loopback (push and pull, entries per second), then one incremental sync with nothing to do (ms),
// the same on B started again (nothing of its pulls remembered), then the pull's request alone,
// parsed into rows but neither decrypted nor stored: the figure to set beside clients that only
// fetch.
// Usage: bench_sync [ENTRIES]
#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/store/EntryRepository.h"
#include "core/store/LocalDb.h"
#include "core/store/SettingsRows.h"
#include "core/sync/BackendClient.h"
#include "core/sync/BackendTables.h"
#include "core/sync/PullWindow.h"
#include "core/sync/RemoteEntryRow.h"
#include "core/sync/SyncEngine.h"
#include "support/Await.h"
#include "support/ServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace penlet;
using penlet::test::await;

namespace {

// One installation: its own database folder, backend client and engine, signed in by e-mail code.
struct Device
{
    Device(const penlet::test::ServerProcess& server, const QString& email)
        : backend(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port())),
                  QString::fromStdString(server.key()), preferences, systemClock())
    {
        const auto sent = await(backend.auth().signInWithOtp(email, true, QString()));
        if (sent)
            throw std::runtime_error(sent->message.toStdString());
        const auto verified = await(
            backend.auth().verifyOtp(email, QString::fromStdString(server.latestCode(email.toStdString()))));
        if (verified)
            throw std::runtime_error(verified->message.toStdString());
    }

    QByteArray key = QByteArray(32, 'k');
    QTemporaryDir dir;
    MemoryPreferenceStorage preferences;
    sync::BackendClient backend;
    bridge::SqlBridge bridge{dir.path()};
    bridge::DatabaseAdapter adapter{bridge};
    store::LocalDb localDb{adapter};
    sync::SyncEngine engine{sync::SyncEngineContext{
        localDb, backend.rest(), [this] { return backend.auth().getSession(); },
        [this] { return crypto::shareKey(crypto::MasterKey::fromBytes(key)); }, systemClock()}};
};

double perSecond(int count, qint64 ms)
{
    return ms > 0 ? count * 1000.0 / static_cast<double>(ms) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 5000;
    QTextStream out(stdout);
    penlet::test::ServerProcess server({"--resend-interval", "0"});
    Device a(server, QStringLiteral("bench@example.org"));
    Device b(server, QStringLiteral("bench@example.org"));

    // A body of a few hundred characters, like a short note.
    const QString body =
        QStringLiteral("# Note\n") + QString(QStringLiteral("Some words of a note. ")).repeated(12);
    const QByteArray key = a.key;
    const bridge::DatabaseHandle db = await(a.localDb.getDb());
    await(db.job([&](bridge::Connection& c) {
        c.transaction([&] {
            for (int i = 0; i < entries; ++i) {
                const store::EntryRecord e =
                    store::createEntry(c, systemClock(), std::nullopt, QStringLiteral("note"), key);
                store::updateEntryContent(c, systemClock(), e.id, body + QString::number(i), key);
            }
        });
    }));

    QElapsedTimer timer;
    timer.start();
    const sync::FullSyncResult pushed = await(a.engine.fullSync());
    const qint64 pushMs = timer.elapsed();
    timer.restart();
    const sync::FullSyncResult pulled = await(b.engine.fullSync());
    const qint64 pullMs = timer.elapsed();
    timer.restart();
    const sync::FullSyncResult idle = await(b.engine.fullSync());
    const double idleMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The same on B started again: it remembers nothing of its pulls, and every row it holds was
    // stamped within the pull's overlap behind the watermark.
    sync::SyncEngine restarted{sync::SyncEngineContext{
        b.localDb, b.backend.rest(), [&b] { return b.backend.auth().getSession(); },
        [&b] { return crypto::shareKey(crypto::MasterKey::fromBytes(b.key)); }, systemClock()}};
    timer.restart();
    const sync::FullSyncResult idleRestarted = await(restarted.fullSync());
    const double idleRestartedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // The select a first pull makes (empty mark), through the same client, parsed as the pull does.
    const std::optional<sync::Session> session = await(b.backend.auth().getSession());
    if (!session)
        throw std::runtime_error("device B has no session");
    sync::PageSize pages;
    timer.restart();
    const sync::RestResult fetched =
        await(sync::selectEncryptedEntriesSince(b.backend.rest(), pages, session->userId(), QString()));
    QList<store::RemoteVersion> rows;
    for (const QJsonValue& value : fetched.data.toArray())
        rows.append(sync::remoteVersionFromJson(value.toObject()));
    const double fetchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const auto fetchedCount = static_cast<int>(rows.size());

    // What an idle sync fetched when the overlap behind the watermark came as whole rows.
    const bridge::DatabaseHandle bDb = await(b.localDb.getDb());
    const QString mark = await(bDb.job([](bridge::Connection& c) {
                             return store::getSetting(c, QStringLiteral("entries_pulled_at"));
                         })).value_or(QString());
    timer.restart();
    const sync::RestResult overlap = await(
        sync::selectEncryptedEntriesSince(b.backend.rest(), pages, session->userId(), sync::pullFloor(mark)));
    int overlapRows = 0;
    for (const QJsonValue& value : overlap.data.toArray()) {
        sync::remoteVersionFromJson(value.toObject());
        ++overlapRows;
    }
    const double overlapMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    out << "penlet (C++ engine, Qt network), " << entries << " entries over loopback:\n"
        << "  push A -> server:  " << pushed.pushed << " entries in " << pushMs
        << " ms = " << QString::number(perSecond(pushed.pushed, pushMs), 'f', 0) << " entries/s\n"
        << "  pull server -> B:  " << pulled.pulled << " entries in " << pullMs
        << " ms = " << QString::number(perSecond(pulled.pulled, pullMs), 'f', 0)
        << " entries/s (fetch, decrypt, store)\n"
        << "  pull, network only: " << fetchedCount << " entries in " << QString::number(fetchMs, 'f', 0)
        << " ms = " << QString::number(fetchedCount * 1000.0 / fetchMs, 'f', 0)
        << " entries/s (same select, parsed, not stored)\n"
        << "  incremental sync with nothing to do: " << QString::number(idleMs, 'f', 1) << " ms (pushed "
        << idle.pushed << ", pulled " << idle.pulled << ")\n"
        << "  the same after a restart:            " << QString::number(idleRestartedMs, 'f', 1)
        << " ms (pushed " << idleRestarted.pushed << ", pulled " << idleRestarted.pulled << ")\n"
        << "  the overlap as whole rows (as before): " << overlapRows << " rows in "
        << QString::number(overlapMs, 'f', 1) << " ms (fetched and parsed only)\n";
    out.flush();
    return pushed.pushed == entries && pulled.pulled == entries && fetched.ok() && fetchedCount == entries
               ? 0
               : 1;
}
