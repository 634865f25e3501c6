/*
 * Keeps one open entry's decrypted body in editor form and moves it between the editor and the
 * local database. open() and the AppStore's database and key signals start loads; updateContent()
 * records edits, which a timer or flushSave() hands to a database job; refresh() and applyRemote()
 * bring in changes made elsewhere. Two counters guard the asynchronous work: m_generation moves
 * whenever a load or an entry switch begins, and m_watch whenever the local text, the key or the
 * sync version changes. A result whose captured counter no longer matches is dropped. While an
 * entry is loaded, an observer registered under its id lets sync flush it, ask about it and
 * replace it.
 */
#include "core/editing/EntryPipeline.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/common/Timers.h"
#include "core/editing/LineEndings.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/store/LocalDb.h"
#include "core/sync/EntryObservers.h"

#include <QCoroFuture>
#include <QPromise>
#include <QtDebug>

namespace penlet::editing {

namespace {

using WriteFuture = QFuture<std::optional<store::EntryRecord>>;

// Finishes a write handed to the database and then settles `finished`. It may outlive the
// pipeline that started it (the pipeline is destroyed right after handing over its last edit), so
// it only reaches objects through guarded pointers.
QCoro::Task<void> completeWrite(QPointer<EntryPipeline> self, QPointer<store::EntryChangeFeed> feed,
                                QPointer<shell::AppStore> app, WriteFuture writing, QString id,
                                const char* failurePhrase,
                                std::function<void(std::optional<store::EntryRecord>)> done,
                                std::shared_ptr<QPromise<void>> finished)
{
    std::optional<store::EntryRecord> row;
    bool written = true;
    // Only std::exception is caught. On failure `row` stays empty and the write counts as not
    // done.
    try {
        row = co_await writing;
    } catch (const std::exception& e) {
        qWarning() << failurePhrase << errorMessage(e);
        written = false;
    }
    // `done` dereferences the pipeline, so it runs only while the pipeline still exists; on
    // failure it receives an empty row.
    if (self && done)
        done(row);
    // The tag version and the change feed are told only about writes that succeeded.
    if (written) {
        if (app)
            app->bumpTagVersion();
        if (feed)
            feed->publish(id);
    }
    // Settles on success and on failure alike, so anyone waiting in writesSettled is released.
    finished->finish();
}

} // namespace

struct EntryPipeline::Loaded
{
    std::optional<store::EntryRecord> row;
    QString body;
};

EntryPipeline::EntryPipeline(EntryPipelineContext context, QObject* parent)
    : QObject(parent), m_ctx(context), m_timer(context.timers.createTimer())
{
    // A new database or a new key invalidates earlier refresh results and reloads the entry from
    // scratch.
    connect(&m_ctx.app, &shell::AppStore::dbChanged, this, [this] {
        ++m_watch;
        load();
    });
    connect(&m_ctx.app, &shell::AppStore::masterKeyChanged, this, [this] {
        ++m_watch;
        load();
    });
    // Bumping m_watch first makes any refresh already in flight discard its result in favour of
    // this one.
    connect(&m_ctx.app, &shell::AppStore::syncVersionChanged, this, [this] {
        ++m_watch;
        refresh();
    });
}

EntryPipeline::~EntryPipeline()
{
    // A pending edit is handed to the database before teardown; completeWrite finishes it after
    // the pipeline is gone.
    if (m_pending && canWork())
        startWrite(false);
    m_timer->stop();
    unregisterObserver();
}

bool EntryPipeline::canWork() const
{
    // m_db is set only by a successful load, so nothing is written before the first load finishes.
    return m_entry.has_value() && m_ctx.app.hasMasterKey() && m_db.has_value();
}

crypto::SharedKey EntryPipeline::sharedKey() const
{
    return m_ctx.app.sharedMasterKey();
}

void EntryPipeline::adoptBody(const QString& stored)
{
    EditorText text = toEditorText(stored);
    m_content = std::move(text.text);
    // Remembers whether the stored text used CRLF, so that saving restores the same line endings.
    m_crlf = text.crlf;
}

void EntryPipeline::open(const std::optional<QString>& id)
{
    // The first call always proceeds, even with no id; after that, reopening the same id does
    // nothing.
    if (m_opened && id == m_id)
        return;
    m_opened = true;
    // Runs before m_entry is cleared, so the previous entry's unsaved edit goes to that entry.
    if (m_pending && canWork())
        startWrite(false);
    m_pending.reset();
    m_timer->stop();
    unregisterObserver();
    // Makes loads still running for the previous entry drop their results.
    ++m_generation;
    m_id = id;
    m_entry.reset();
    m_content.clear();
    m_crlf = false;
    m_error.reset();
    m_loading = true;
    load();
}

void EntryPipeline::load()
{
    // Without a database or key, nothing happens and m_loading stays as it was; the dbChanged and
    // masterKeyChanged handlers call load again later.
    if (!m_ctx.app.isDbReady() || !m_ctx.app.hasMasterKey())
        return;
    if (!m_id) {
        unregisterObserver();
        m_entry.reset();
        m_content.clear();
        m_loading = false;
        Q_EMIT stateChanged();
        return;
    }
    loadTask(++m_generation);
}

QCoro::Task<void> EntryPipeline::loadTask(quint64 generation)
{
    QPointer<EntryPipeline> self(this);
    m_loading = true;
    m_error.reset();
    Q_EMIT stateChanged();
    const QString id = *m_id;
    // The shared key keeps the key bytes alive for the job even if the app locks meanwhile.
    const auto key = sharedKey();
    try {
        auto opening = m_ctx.localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        // The result is dropped if the pipeline is gone or a newer load or open has started.
        if (!self || generation != m_generation)
            co_return;
        m_db = db;
        // The read and the decryption both run inside the database job. The body stays empty when
        // the row is missing or there is no key.
        auto reading = db.job([id, key](bridge::Connection& c) {
            Loaded loaded;
            loaded.row = store::getEntryById(c, id);
            if (loaded.row && key)
                loaded.body = store::readEntryContent(*loaded.row, key->view());
            return loaded;
        });
        const Loaded loaded = co_await reading;
        if (!self || generation != m_generation)
            co_return;
        // The observer follows the loaded entry; a missing row leaves no entry and no observer.
        unregisterObserver();
        m_entry = loaded.row;
        adoptBody(loaded.body);
        if (m_entry)
            registerObserver();
    } catch (const std::exception& e) {
        if (!self || generation != m_generation)
            co_return;
        const QString message = errorMessage(e);
        qWarning() << "Failed to load entry:" << message;
        m_error = message;
        m_entry.reset();
    }
    // Reached after both success and a current error, so the loading flag always clears for the
    // latest load.
    m_loading = false;
    Q_EMIT stateChanged();
}

QCoro::Task<void> EntryPipeline::reload()
{
    if (!m_ctx.app.isDbReady() || !m_ctx.app.hasMasterKey() || !m_id)
        co_return;
    auto loading = loadTask(++m_generation);
    co_await loading;
}

void EntryPipeline::updateContent(const QString& text)
{
    // Edits arriving before an entry is loaded, or without a key, are ignored.
    if (!m_entry || !m_ctx.app.hasMasterKey())
        return;
    m_pending = text;
    m_content = text;
    // Makes an in-flight refresh discard its result instead of overwriting the text just typed.
    ++m_watch;
    // Each edit starts the timer again with SAVE_DELAY_MS.
    m_timer->start(SAVE_DELAY_MS, [this] { onSaveTimer(); });
}

void EntryPipeline::onSaveTimer()
{
    // A flush may already have taken the pending body before the timer fires.
    if (!m_pending || !canWork())
        return;
    startWrite(true);
}

// Callers ensure m_pending, m_entry and m_db are set. Both the timer path and the flush path check
// canWork() first.
void EntryPipeline::startWrite(bool timed)
{
    // The pending body is taken before the write starts, so it is never written twice; an edit
    // made meanwhile becomes a new pending body with a timer of its own.
    const QString body = toStoredText(*m_pending, m_crlf);
    m_pending.reset();
    m_timer->stop();
    const QString id = m_entry->id;
    const auto key = sharedKey();
    // Stamped with the time of the hand-over: the job may run after the pipeline (and, when
    // the process quits, the clock's owner) is gone.
    const ManualClock stamp(m_ctx.clock.now());
    // Saves the body, then reads the row back so the pipeline learns the new updatedAt stamp.
    const WriteFuture writing = m_db->job([stamp, id, body, key](bridge::Connection& c) {
        store::saveEntryBody(c, stamp, id, body, key->view());
        return store::getEntryById(c, id);
    });
    auto finished = std::make_shared<QPromise<void>>();
    finished->start();
    // Replaced on every write, so writesSettled waits for the latest write started.
    m_lastWrite = finished->future();
    // Only timed saves show the saving state; flush writes are silent.
    if (timed) {
        m_saving = true;
        Q_EMIT stateChanged();
    }
    const quint64 generation = m_generation;
    QPointer<EntryPipeline> self(this);
    auto done = [self, generation, timed, id](std::optional<store::EntryRecord> row) {
        if (timed)
            self->m_saving = false;
        // The row's new stamp, without touching the body the editor shows.
        if (row && generation == self->m_generation && self->m_entry && self->m_entry->id == id)
            self->m_entry = std::move(row);
        Q_EMIT self->stateChanged();
    };
    completeWrite(self, &m_ctx.changes, &m_ctx.app, writing, id,
                  timed ? "Entry save failed:" : "Flush save failed:", std::move(done), finished);
}

QCoro::Task<void> EntryPipeline::flushSave()
{
    // Hands any pending edit over first, then waits for the newest write.
    if (m_pending && canWork())
        startWrite(false);
    auto settling = writesSettled();
    co_await settling;
}

QCoro::Task<void> EntryPipeline::writesSettled()
{
    if (!m_lastWrite)
        co_return;
    // Nothing of `this` is touched after the wait: the pipeline may be gone by then.
    const QFuture<void> last = *m_lastWrite;
    co_await last;
}

QCoro::Task<void> EntryPipeline::refresh()
{
    // Skipped while an edit is pending, so unsaved local text is never replaced by the stored
    // copy.
    if (!m_entry || !m_ctx.app.isDbReady() || !m_ctx.app.hasMasterKey() || m_pending || !m_db)
        co_return;
    QPointer<EntryPipeline> self(this);
    const quint64 generation = m_generation;
    const quint64 watch = m_watch;
    const QString id = m_entry->id;
    const QString knownStamp = m_entry->updatedAt;
    const auto key = sharedKey();
    try {
        // Decrypts only when the stored stamp differs from the one already known; otherwise the
        // body stays empty.
        auto reading = m_db->job([id, knownStamp, key](bridge::Connection& c) {
            Loaded loaded;
            loaded.row = store::getEntryById(c, id);
            if (loaded.row && loaded.row->updatedAt != knownStamp)
                loaded.body = store::readEntryContent(*loaded.row, key->view());
            return loaded;
        });
        const Loaded loaded = co_await reading;
        // Dropped if the pipeline is gone, the entry switched, the text, key or sync version
        // changed, or an edit arrived meanwhile.
        if (!self || generation != m_generation || watch != m_watch || m_pending || !loaded.row || !m_entry)
            co_return;
        // Compared with the current stamp, which a finished write may have advanced since the read
        // began.
        if (loaded.row->updatedAt == m_entry->updatedAt)
            co_return;
        const EditorText text = toEditorText(loaded.body);
        m_entry = loaded.row;
        // Same text under a new stamp updates only the row; the editor is not told to replace its
        // text.
        if (text.text == m_content) {
            Q_EMIT stateChanged();
            co_return;
        }
        m_content = text.text;
        m_crlf = text.crlf;
        Q_EMIT stateChanged();
        Q_EMIT contentReplaced();
    } catch (const std::exception& e) {
        qWarning() << "syncVersion entry refresh failed:" << errorMessage(e);
    }
}

void EntryPipeline::applyRemote(const store::EntryRecord& row)
{
    const crypto::MasterKey* key = m_ctx.app.masterKey();
    if (!key)
        return;
    // Bumped first, so a refresh already in flight cannot overwrite this remote body.
    ++m_watch;
    m_entry = row;
    try {
        // Decrypts on the calling thread with the app's current key. If decryption fails, m_entry
        // already holds the new row but the old text is kept.
        adoptBody(store::readEntryContent(row, key->view()));
    } catch (const std::exception& e) {
        qWarning() << "applyRemote decrypt failed:" << errorMessage(e);
        Q_EMIT stateChanged();
        return;
    }
    Q_EMIT stateChanged();
    Q_EMIT contentReplaced();
}

void EntryPipeline::registerObserver()
{
    unregisterObserver();
    sync::EntryObserver observer;
    // These callbacks capture `this`, so they must be removed before the pipeline dies; the
    // destructor and each new registration do that.
    observer.flushPending = [this] { return flushSave(); };
    observer.isPending = [this] { return isPending(); };
    observer.applyRemote = [this](const store::EntryRecord& row) { applyRemote(row); };
    m_unregister = m_ctx.observers.registerObserver(m_entry->id, std::move(observer));
}

void EntryPipeline::unregisterObserver()
{
    if (m_unregister) {
        m_unregister();
        m_unregister = nullptr;
    }
}

} // namespace penlet::editing
