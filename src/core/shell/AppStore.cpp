/*
 * Keeps the interface's shared state and moves the synced settings between three places: the
 * preference storage, the in-memory SyncedSettings and the database rows reached through
 * SettingsRowAccess. A local change updates the preference and memory at once, then writes the row
 * in a detached coroutine. Hydration reads every row back and adopts only the values not changed
 * locally in the meantime, which a per-name counter tracks. Database work is counted so that the
 * owner can wait for dbWorkEnded. Every plain setter stores its value and emits its signal even
 * when nothing changed.
 */
#include "core/shell/AppStore.h"

#include "core/common/Error.h"
#include "core/common/PreferenceStorage.h"
#include "core/store/LocalDb.h"

#include <QDebug>
#include <QScopeGuard>

namespace penlet::shell {

// Settings start from the preferences, so the interface has values before the database opens.
AppStore::AppStore(PreferenceStorage& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
    , m_settings(readSyncedSettings(storage))
{
}

void AppStore::setEditorFontSize(double value)
{
    // Clamped before storing, so a size outside the range never reaches the preferences, memory or
    // the row.
    setSetting(QStringLiteral("editorFontSize"), QString::number(clampEditorFontSize(value)));
}

void AppStore::setSetting(const QString& name, const QString& text)
{
    m_storage.setItem(preferenceKey(name), text);
    applyLocalValue(m_settings, name, text);
    // Counted even without row access, so a hydration already reading will skip this name's older
    // row.
    ++m_localChanges[name];
    Q_EMIT settingsChanged();
    if (!m_rows.write)
        return;
    // The coroutine takes the access and the strings as by-value parameters, so its frame stays
    // valid after this call returns; nothing awaits it, so a failure is only logged.
    [](SettingsRowAccess rows, QString key, QString value) -> QCoro::Task<void> {
        try {
            auto writing = rows.write(key, value);
            co_await writing;
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Failed to persist setting %1:").arg(key) << e.what();
        }
    }(m_rows, name, text);
}

auto AppStore::trackDbWork()
{
    // The returned guard decrements when destroyed, so the count drops when the coroutine frame
    // holding it ends, including the early co_return from a catch.
    ++m_dbWork;
    return qScopeGuard([this] {
        if (--m_dbWork == 0)
            Q_EMIT dbWorkEnded();
    });
}

QCoro::Task<void> AppStore::initDb(store::LocalDb& localDb)
{
    const auto tracked = trackDbWork();
    // Clears an earlier failure first, so a retry does not show a stale error while it opens.
    setDbError(std::nullopt);
    try {
        auto opening = localDb.getDb();
        co_await opening;
    } catch (const std::exception& e) {
        qWarning() << "SQLite init failed:" << e.what();
        // The project's Error supplies its own message; any other exception falls back to what().
        const auto* error = dynamic_cast<const Error*>(&e);
        setDbError(error ? error->message() : QString::fromUtf8(e.what()));
        co_return;
    }
    setDbReady(true);
    // Not awaited: initDb ends here, while hydration holds its own guard, so dbWorkInFlight stays
    // true until it finishes.
    hydrateSyncedSettings();
}

QCoro::Task<void> AppStore::hydrateSyncedSettings()
{
    const auto tracked = trackDbWork();
    // Without row access nothing is read; the guard still balances the count.
    if (!m_rows.read)
        co_return;
    // A setting changed here while the rows are read keeps its new value: the row read may be
    // older than it, and adopting it would write the old value back.
    const QHash<QString, quint64> changesBefore = m_localChanges;
    QList<std::pair<QString, QString>> adopted;
    try {
        // Rows are read one at a time; a missing or rejected value leaves that setting as it is.
        for (const QString& name : syncedSettingNames()) {
            auto reading = m_rows.read(name);
            const std::optional<QString> value = co_await reading;
            if (!value)
                continue;
            if (const std::optional<QString> accepted = acceptRowValue(name, *value))
                adopted.append({name, *accepted});
        }
    } catch (const std::exception& e) {
        qWarning() << "Failed to hydrate synced settings from DB:" << e.what();
        // A failure stops the hydration before anything is adopted, so the settings never change
        // only in part.
        co_return;
    }
    SyncedSettings next = m_settings;
    bool any = false;
    for (const auto& [name, value] : adopted) {
        // Example: a count of 2 before the reads and 3 now means the user set it meanwhile, so the
        // row's value is dropped.
        if (m_localChanges.value(name) != changesBefore.value(name))
            continue;
        m_storage.setItem(preferenceKey(name), value);
        applyLocalValue(next, name, value);
        any = true;
    }
    // Emits only when something was adopted and the result differs, so reading back the current
    // values changes nothing visible.
    if (any && !(next == m_settings)) {
        m_settings = next;
        Q_EMIT settingsChanged();
    }
}

void AppStore::setDbReady(bool ready)
{
    m_dbReady = ready;
    Q_EMIT dbChanged();
}

void AppStore::setDbError(const std::optional<QString>& error)
{
    m_dbError = error;
    Q_EMIT dbChanged();
}

void AppStore::setSyncStatus(const QString& status)
{
    m_syncStatus = status;
    Q_EMIT syncStatusChanged();
}

void AppStore::setConflictCount(int count)
{
    m_conflictCount = count;
    Q_EMIT syncStatusChanged();
}

void AppStore::setAuth(bool authenticated, const std::optional<QString>& userId)
{
    m_authenticated = authenticated;
    m_userId = userId;
    Q_EMIT authChanged();
}

void AppStore::setMasterKey(crypto::MasterKey key)
{
    setSharedMasterKey(crypto::shareKey(std::move(key)));
}

void AppStore::setSharedMasterKey(crypto::SharedKey key)
{
    // An empty key is kept as null, so hasMasterKey means a usable key.
    if (key && key->isEmpty())
        key.reset();
    m_masterKey = std::move(key);
    Q_EMIT masterKeyChanged();
}

void AppStore::bumpSyncVersion()
{
    // Pre-increment: the first emitted version is 1.
    Q_EMIT syncVersionChanged(++m_syncVersion);
}

void AppStore::bumpTagVersion()
{
    Q_EMIT tagVersionChanged(++m_tagVersion);
}

void AppStore::setRenamingEntryId(const std::optional<QString>& id)
{
    m_renamingEntryId = id;
    Q_EMIT uiFlagsChanged();
}

void AppStore::setSearchOpen(bool open)
{
    m_searchOpen = open;
    Q_EMIT uiFlagsChanged();
}

void AppStore::setOthersSheetOpen(bool open)
{
    m_othersSheetOpen = open;
    Q_EMIT uiFlagsChanged();
}

crypto::SharedKey requireMasterKey(const AppStore& app)
{
    // Checks first, so a locked store throws instead of handing out a null key.
    if (!app.hasMasterKey())
        throw Error(QStringLiteral("No master key"));
    return app.sharedMasterKey();
}

} // namespace penlet::shell
