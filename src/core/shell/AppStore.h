#pragma once

#include "core/common/PreferenceStorage.h"

#include "core/crypto/SharedKey.h"
#include "core/shell/SyncedSettings.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penlet::store {
class LocalDb;
}

namespace penlet::shell {

// How the application store reaches the settings rows of the local database.
struct SettingsRowAccess
{
    std::function<QCoro::Task<void>(QString key, QString value)> write;            // marks the row dirty
    std::function<QCoro::Task<std::optional<QString>>(QString key)> read;          // null when no row
};

// The in-memory state every screen reads: database readiness, session flags, the master key, the
// sync indicator, change counters, interface flags and the twelve synced settings.
class AppStore : public QObject
{
    Q_OBJECT

public:
    AppStore(PreferenceStorage& storage, QObject* parent = nullptr);

    // ---- synced settings ----
    const SyncedSettings& settings() const { return m_settings; }
    void setSettingsRows(SettingsRowAccess rows) { m_rows = std::move(rows); }
    void setEditorViewMode(const QString& value) { setSetting(QStringLiteral("editorViewMode"), value); }
    void setShowLineNumbers(bool value) { setSetting(QStringLiteral("showLineNumbers"), boolText(value)); }
    void setEditorMaxWidth(const QString& value) { setSetting(QStringLiteral("editorMaxWidth"), value); }
    void setEditorTextWrap(bool value) { setSetting(QStringLiteral("editorTextWrap"), boolText(value)); }
    void setEditorFontSize(double value);
    void setProductFontId(const QString& value) { setSetting(QStringLiteral("productFontId"), value); }
    void setEditorFontId(const QString& value) { setSetting(QStringLiteral("editorFontId"), value); }
    void setMonoFontId(const QString& value) { setSetting(QStringLiteral("monoFontId"), value); }
    void setNotesSortKey(const QString& value) { setSetting(QStringLiteral("notesSortKey"), value); }
    void setNotesSortDir(const QString& value) { setSetting(QStringLiteral("notesSortDir"), value); }
    void setTagsSortMode(const QString& value) { setSetting(QStringLiteral("tagsSortMode"), value); }
    void setDateTimeFormat(const QString& value) { setSetting(QStringLiteral("dateTimeFormat"), value); }

    // Opens the database; on success starts hydration (without waiting), on failure keeps the
    // message in dbError.
    QCoro::Task<void> initDb(store::LocalDb& localDb);
    // Adopts the valid settings rows, all in one change.
    QCoro::Task<void> hydrateSyncedSettings();
    // initDb() or a hydration is still working with the database; the session's owner waits for
    // dbWorkEnded() before the database and this store go.
    bool dbWorkInFlight() const { return m_dbWork > 0; }

    // ---- state ----
    bool isDbReady() const { return m_dbReady; }
    const std::optional<QString>& dbError() const { return m_dbError; }
    const QString& syncStatus() const { return m_syncStatus; }
    int conflictCount() const { return m_conflictCount; }
    bool isAuthenticated() const { return m_authenticated; }
    const std::optional<QString>& userId() const { return m_userId; }
    // The held key, or null when locked. Valid until the next setMasterKey.
    const crypto::MasterKey* masterKey() const { return m_masterKey.get(); }
    // The same key for work that may outlive the next setMasterKey (jobs, coroutines).
    const crypto::SharedKey& sharedMasterKey() const { return m_masterKey; }
    bool hasMasterKey() const { return m_masterKey != nullptr; }
    quint64 syncVersion() const { return m_syncVersion; }
    quint64 tagVersion() const { return m_tagVersion; }
    const std::optional<QString>& renamingEntryId() const { return m_renamingEntryId; }
    bool searchOpen() const { return m_searchOpen; }
    bool othersSheetOpen() const { return m_othersSheetOpen; }

    void setDbReady(bool ready);
    void setDbError(const std::optional<QString>& error);
    void setSyncStatus(const QString& status);
    void setConflictCount(int count);
    void setAuth(bool authenticated, const std::optional<QString>& userId);
    // An empty key locks. The previous key is wiped once the last work holding it lets go.
    void setMasterKey(crypto::MasterKey key);
    void setSharedMasterKey(crypto::SharedKey key);
    void bumpSyncVersion();
    void bumpTagVersion();
    void setRenamingEntryId(const std::optional<QString>& id);
    void setSearchOpen(bool open);
    void setOthersSheetOpen(bool open);

Q_SIGNALS:
    void dbWorkEnded();
    void settingsChanged();
    void dbChanged();
    void syncStatusChanged();
    void authChanged();
    void masterKeyChanged();
    void syncVersionChanged(quint64 version);
    void tagVersionChanged(quint64 version);
    void uiFlagsChanged();

private:
    // Counts a piece of database work for as long as its coroutine frame lives.
    auto trackDbWork();
    int m_dbWork = 0;
    static QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    void setSetting(const QString& name, const QString& text);

    PreferenceStorage& m_storage;
    SettingsRowAccess m_rows;
    SyncedSettings m_settings;
    QHash<QString, quint64> m_localChanges; // per synced setting: changes made here
    bool m_dbReady = false;
    std::optional<QString> m_dbError;
    QString m_syncStatus = QStringLiteral("idle");
    int m_conflictCount = 0;
    bool m_authenticated = false;
    std::optional<QString> m_userId;
    crypto::SharedKey m_masterKey;
    quint64 m_syncVersion = 0;
    quint64 m_tagVersion = 0;
    std::optional<QString> m_renamingEntryId;
    bool m_searchOpen = false;
    bool m_othersSheetOpen = false;
};

// The held key for a database job to keep while it runs; throws "No master key" while locked.
crypto::SharedKey requireMasterKey(const AppStore& app);

} // namespace penlet::shell
