#pragma once

#include "core/bridge/DatabaseHandle.h"
#include "core/crypto/SharedKey.h"
#include "core/store/EntryRecord.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace penlet {
class Clock;
class OneShotTimer;
class TimerFactory;
} // namespace penlet
namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class EntryChangeFeed;
class LocalDb;
} // namespace penlet::store
namespace penlet::sync {
class EntryObservers;
}

namespace penlet::editing {

struct EntryPipelineContext
{
    store::LocalDb& localDb;
    shell::AppStore& app;
    // Lives as long as the session: sync asks every open entry to flush through it.
    sync::EntryObservers& observers;
    store::EntryChangeFeed& changes;
    const Clock& clock;
    TimerFactory& timers;
};

// One open entry: loads and decrypts its row, takes every edit of the editor, writes the body
// back encrypted 500 ms after the last edit, and follows changes from elsewhere. An edit waiting
// to be written is written before the pipeline leaves the entry, when it is destroyed, and
// whenever sync or the window asks (flushSave).
class EntryPipeline : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 SAVE_DELAY_MS = 500;

    explicit EntryPipeline(EntryPipelineContext context, QObject* parent = nullptr);
    // A pending edit is handed to the database before the pipeline goes.
    ~EntryPipeline() override;

    // Shows another entry (or none): the pending edit of the current one is written first.
    void open(const std::optional<QString>& id);
    const std::optional<QString>& entryId() const { return m_id; }

    const std::optional<store::EntryRecord>& entry() const { return m_entry; }
    // The body as the editor shows it ("\n" line breaks).
    const QString& content() const { return m_content; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const std::optional<QString>& error() const { return m_error; }
    bool isPending() const { return m_pending.has_value(); }

    // The editor's whole body after a change; (re)starts the save delay.
    void updateContent(const QString& text);
    // Writes the pending body now; completes once it, and any write already under way, is stored.
    QCoro::Task<void> flushSave();
    // Completes once every write already handed to the database is stored (or has failed).
    QCoro::Task<void> writesSettled();
    // Reads the entry again (after a conflict is resolved or the date is changed).
    QCoro::Task<void> reload();

Q_SIGNALS:
    // loading, saving, error or the row changed.
    void stateChanged();
    // The body was replaced from outside (a pull, another writer): the editor shows `content`.
    void contentReplaced();

private:
    struct Loaded;

    void load();
    QCoro::Task<void> loadTask(quint64 generation);
    QCoro::Task<void> refresh();
    void startWrite(bool timed);
    void onSaveTimer();
    void applyRemote(const store::EntryRecord& row);
    void registerObserver();
    void unregisterObserver();
    bool canWork() const;
    crypto::SharedKey sharedKey() const;
    void adoptBody(const QString& stored);

    EntryPipelineContext m_ctx;
    std::optional<QString> m_id;
    bool m_opened = false;
    std::optional<store::EntryRecord> m_entry;
    QString m_content;
    bool m_crlf = false;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::optional<QString> m_pending;
    std::unique_ptr<OneShotTimer> m_timer;
    std::function<void()> m_unregister;
    std::optional<bridge::DatabaseHandle> m_db;
    // The last write handed to the database; writes run in the order they were handed over.
    std::optional<QFuture<void>> m_lastWrite;
    quint64 m_generation = 0; // bumped by every load and every change of entry
    quint64 m_watch = 0;      // bumped by every change a refresh result must not outlive
};

} // namespace penlet::editing
