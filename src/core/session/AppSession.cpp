#include "core/session/AppSession.h"

#include "core/common/Timers.h"
#include "core/keys/RecoveryConfirmation.h"
#include "core/keys/WelcomeNote.h"
#include "core/session/AppStoreForwarding.h"
#include "core/shell/UserRequests.h"
#include "core/store/EntryRepository.h"
#include "core/store/SettingsRows.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>

namespace penlet::session {

namespace {

QCoro::Task<void> migratePlaintext(store::LocalDb& localDb, crypto::SharedKey key)
{
    auto opening = localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto migrating =
        db.job([key](bridge::Connection& c) { return store::migratePlaintextEntries(c, key->view()); });
    co_await migrating;
}

QCoro::Task<QString> seedWelcome(store::LocalDb& localDb, const Clock& clock, crypto::SharedKey key)
{
    auto opening = localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto seeding =
        db.job([key, &clock](bridge::Connection& c) { return keys::seedWelcomeNote(c, clock, key->view()); });
    const QString id = co_await seeding;
    co_return id;
}

} // namespace

AppSession::AppSession(const shell::LaunchConfig& launch, const Clock& sessionClock)
    : config(launch), preferences(launch.preferencesFile), serverTime(sessionClock, &preferences),
      clock(serverTime), backend(launch.backendUrl, launch.backendKey, preferences, clock), bridge(launch.databaseDir),
      adapter(bridge), localDb(adapter), app(preferences), keyStore(credentials, preferences),
      auth(backend.auth(), localDb, preferences,
           account::AuthKeyAccess{
               [this]() { return keyStore.getMasterKey(); },
               [this]() { return keyStore.clearMasterKey(); },
               {},
           }),
      features(preferences, clock)
{
    backend.setAnswerObserver([this](const sync::HttpResponse& answer) {
        serverTime.observeDateHeader(answer.header("date"));
    });
    // penlet-cli and the app share the data folder and its stored session: refreshes take turns.
    backend.auth().setSessionLockFile(
        QFileInfo(launch.preferencesFile).absoluteDir().filePath(QStringLiteral("session.lock")));
    forwardAuth(auth, app, preferences);
    // Plain member functions behind the callbacks: a capturing lambda that is itself a coroutine
    // would leave its frame pointing at a copy that may be gone when it resumes.
    app.setSettingsRows(shell::SettingsRowAccess{
        [this](QString key, QString value) { return writeSettingRow(std::move(key), std::move(value)); },
        [this](QString key) { return readSettingRow(std::move(key)); },
    });
    // The counter that views without a finer feed follow moves with every change of entries.
    connect(&entryChanges, &store::EntryChangeFeed::entriesChanged, &app, [this] { app.bumpSyncVersion(); });
    features.setRemote(&backend.rest());
    features.setAlert([](const QString& title, const QString& message) { shell::alert(message, title); });
}

AppSession::~AppSession()
{
    if (m_syncController) {
        // Whoever destroys the session awaits shutDown() first; without it a run in flight would
        // outlive what it works with.
        m_syncController->shutDown();
        if (m_syncController->isBusy())
            qWarning("[penlet] a sync run was still in flight at shutdown");
    }
    m_syncController.reset();
    m_syncEngine.reset();
    pool.waitForDone();
}

QCoro::Task<void> AppSession::shutDown()
{
    // The controller first, so that the run whose requests are cancelled next ends as stopped
    // rather than as a failure.
    if (m_syncController)
        m_syncController->shutDown();
    backend.shutDown();
    if (m_syncController) {
        auto stopping = m_syncController->shutDownAndWait();
        co_await stopping;
    }
    auto refreshing = backend.auth().waitForRefresh();
    co_await refreshing;
    // Opening the database and adopting synced settings go on apart from the runs.
    while (app.dbWorkInFlight()) {
        auto ended = qCoro(&app, &shell::AppStore::dbWorkEnded);
        co_await ended;
    }
    // Carry on from the event loop, not from inside the controller's own signal: the caller may
    // destroy the session next.
    auto settling = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await settling;
}

QCoro::Task<void> AppSession::writeSettingRow(QString key, QString value)
{
    auto opening = localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    const Clock* c = &clock;
    auto writing =
        db.job([c, key, value](bridge::Connection& conn) { store::setSetting(conn, *c, key, value); });
    co_await writing;
}

QCoro::Task<std::optional<QString>> AppSession::readSettingRow(QString key)
{
    auto opening = localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto reading = db.job([key](bridge::Connection& conn) { return store::getSetting(conn, key); });
    const std::optional<QString> value = co_await reading;
    co_return value;
}

keys::MasterKeySubmitContext AppSession::masterKeyContext()
{
    return keys::MasterKeySubmitContext{
        keyRecords,
        pool,
        app.userId().value_or(QString()),
        [this](const crypto::MasterKey& key) { return keyStore.storeMasterKey(key); },
        [this](crypto::SharedKey key) { app.setSharedMasterKey(std::move(key)); },
        [this](crypto::SharedKey key) { return migratePlaintext(localDb, std::move(key)); },
        [this](crypto::SharedKey key) { return seedWelcome(localDb, clock, std::move(key)); },
        [this, userId = app.userId().value_or(QString())](const QString& welcomeId) {
            keys::markRecoveryPending(preferences, userId, welcomeId);
        },
    };
}

void AppSession::followSignedInUser()
{
    if (m_following)
        return;
    m_following = true;
    connect(&app, &shell::AppStore::authChanged, this,
            [this] { features.setUserId(app.userId().value_or(QString())); });
    connect(&app, &shell::AppStore::authChanged, this, &AppSession::onUnlockChanged);
    connect(&app, &shell::AppStore::masterKeyChanged, this, &AppSession::onUnlockChanged);
    // A built search index follows the change feed: only the entries it names are read again.
    connect(&entryChanges, &store::EntryChangeFeed::entriesChanged, this, &AppSession::refreshSearch);
    connect(&entryChanges, &store::EntryChangeFeed::reset, this, [this] { refreshSearch({}); });
    onUnlockChanged();

    m_syncEngine = std::make_unique<sync::SyncEngine>(sync::SyncEngineContext{
        localDb,
        backend.rest(),
        [this] { return backend.auth().getSession(); },
        [this] { return app.sharedMasterKey(); },
        clock,
        &openEntries,
        &entryChanges,
    });
    // The controller starts itself once the database is open, a user signed in and the key held,
    // and stops when any of that goes.
    m_syncController = makeSyncController(*m_syncEngine, app, localDb, systemTimers(), &backend.realtime());
    auth.setSyncPause([this] { return m_syncController->suspendAndWait(); }, [this] { m_syncController->resume(); });
}

void AppSession::onUnlockChanged()
{
    const bool unlocked = app.isAuthenticated() && app.hasMasterKey();
    if (!unlocked)
        search.clearSearchIndex();
    if (unlocked && !m_wasUnlocked)
        app.initDb(localDb);
    m_wasUnlocked = unlocked;
}

void AppSession::refreshSearch(const QStringList& changedIds)
{
    // Only a built index is kept up to date; the first search builds it. No ids: compare all.
    crypto::SharedKey key = app.sharedMasterKey();
    if (!key || !search.isReady())
        return;
    QFuture<void> refreshing = changedIds.isEmpty()
                                   ? search.refresh(std::move(key))
                                   : search.refresh(std::move(key), search::EntryChanges{changedIds, {}});
    refreshing.then(this, [this] { Q_EMIT searchIndexChanged(); });
}

} // namespace penlet::session
