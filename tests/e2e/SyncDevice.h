/*
 * Test device for the end-to-end sync tests: each Device signs in to a running test server with an
 * emailed one-time code, then wraps a sync engine over its own local database. Tests write entries
 * through database jobs, call sync(), and read rows or decrypted texts back. All the helpers block
 * by awaiting futures on the calling thread, and waitUntil keeps the event loop turning meanwhile.
 * The clock and key fields are shared with the engine, so tests steer timestamps and key
 * availability by changing them directly. startController must run before settle, which reads the
 * controller.
 */
#pragma once

#include "cli/CliSession.h"
#include "core/common/Timers.h"
#include "core/crypto/Envelope.h"
#include "core/session/AppStoreForwarding.h"
#include "core/store/EntryRepository.h"
#include "core/store/SyncBookkeeping.h"
#include "core/sync/SyncController.h"
#include "core/sync/SyncEngine.h"
#include "support/Await.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace penlet {

using penlet::test::await;

// Runs the event loop until `done` holds or `timeoutMs` passed; answers `done()`.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    // Each turn handles events for up to 10 ms and then sleeps 2 ms, so timers, network replies
    // and queued signals on this thread can run.
    while (!done() && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // Checked once more, so the answer reflects the state when the loop stopped, even if that was
    // a timeout.
    return done();
}

// One installation with its own data folder, clock and sync engine; the key is held in memory.
struct Device
{
    // Sign-in order is start, request a code, read the code the server recorded for this address,
    // then verify. EXPECT rather than ASSERT lets a failed sign-in carry on into the test body.
    Device(const penlet::test::ServerProcess& server, const QString& email)
    {
        shell::LaunchConfig config;
        config.databaseDir = dir.path();
        config.preferencesFile = dir.filePath(QStringLiteral("preferences.json"));
        config.backendUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        config.backendKey = QString::fromStdString(server.key());
        session = std::make_unique<cli::CliSession>(config, clock);
        await(session->auth.start());
        EXPECT_FALSE(await(session->auth.requestOtp(email)).has_value());
        const QString code = QString::fromStdString(server.latestCode(email.toStdString()));
        const auto error = await(session->auth.verifyOtp(email, code));
        EXPECT_FALSE(error.has_value());
        // The callbacks capture this and are read on each call, so a fresh session is fetched
        // every time. Clearing key makes the engine run with no share key from then on.
        engine = std::make_unique<sync::SyncEngine>(sync::SyncEngineContext{
            session->localDb,
            session->backend.rest(),
            [this]() { return session->backend.auth().getSession(); },
            [this]() {
                return key.isEmpty() ? nullptr : crypto::shareKey(crypto::MasterKey::fromBytes(key));
            },
            clock,
        });
    }

    // Awaits the database handle, runs fn as a job on it, and blocks until it finishes; returns
    // whatever fn returns.
    template <typename Fn> auto onDb(Fn fn)
    {
        const bridge::DatabaseHandle db = await(session->localDb.getDb());
        return await(db.job(std::move(fn)));
    }

    QString create(const QString& text)
    {
        // Each write moves the clock on by one second, so successive writes get distinct,
        // increasing timestamps.
        clock.advanceMs(1000);
        const QByteArray k = key;
        const Clock& c = clock;
        return onDb([&c, k, text](bridge::Connection& db) {
            const store::EntryRecord entry =
                store::createEntry(db, c, std::nullopt, QStringLiteral("note"), k);
            store::updateEntryContent(db, c, entry.id, text, k);
            return entry.id;
        });
    }

    void edit(const QString& id, const QString& text)
    {
        clock.advanceMs(1000);
        const QByteArray k = key;
        const Clock& c = clock;
        onDb([&c, k, id, text](bridge::Connection& db) { store::updateEntryContent(db, c, id, text, k); });
    }

    std::optional<store::EntryRecord> row(const QString& id)
    {
        return onDb([id](bridge::Connection& db) { return store::getEntryById(db, id); });
    }

    QString text(const QString& id)
    {
        const auto entry = row(id);
        // Returns an empty string when the row is missing; decrypts with whatever key holds at
        // call time.
        return entry ? crypto::decrypt({entry->encryptedBlob, entry->nonce}, key) : QString();
    }

    sync::FullSyncResult sync() { return await(engine->fullSync()); }

    // The controller as the application runs it: unlocked, database open, realtime on.
    sync::SyncController& startController(TimerFactory& timers, bool realtime = true)
    {
        // Passing nullptr when realtime is false builds a controller with no realtime feed.
        controller = penlet::session::makeSyncController(*engine, session->app, session->localDb, timers,
                                                         realtime ? &session->backend.realtime() : nullptr);
        // Setting the key and opening the database come after the controller exists, so it sees
        // both; settle then waits out the run they start.
        session->app.setMasterKey(crypto::MasterKey::fromBytes(key));
        await(session->app.initDb(session->localDb));
        settle();
        return *controller;
    }

    // Lets a run that a timer or a signal started finish.
    void settle()
    {
        // Uses waitUntil's default 10 s limit, and its result is ignored.
        waitUntil([this] { return !controller->isRunning(); });
    }

    // Starts at the current UTC time, then moves only when a test advances or sets it.
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    // All Devices get the same 32 bytes, so each can decrypt what another pushed.
    QByteArray key = QByteArray(32, 'k');
    penlet::test::TempDir dir;
    // Members are destroyed in reverse order, so controller and engine go before the session they
    // use.
    std::unique_ptr<cli::CliSession> session;
    std::unique_ptr<sync::SyncEngine> engine;
    std::unique_ptr<sync::SyncController> controller;
};

} // namespace penlet
