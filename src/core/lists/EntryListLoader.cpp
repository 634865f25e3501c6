/*
 * Keeps one list of entries loaded from the local database and current. Params, refreshes, paging
 * and the change feed all go through request, which either starts fetch or queues the request
 * behind the running load. fetch reads a window of rows in a database job, reusing bodies already
 * decrypted at the same updatedAt, and applies the result only if its generation still matches.
 * Each fresh load bumps the generation so older results are discarded, and settled waiters are
 * released once no load runs.
 */
#include "core/lists/EntryListLoader.h"

#include "core/bridge/Connection.h"
#include "core/common/Error.h"
#include "core/entries/EntryTitles.h"
#include "core/entries/NaturalCompare.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/EntryRepository.h"
#include "core/store/LocalDb.h"
#include "core/store/TagIndex.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace penlet::lists {

namespace {

// Sorting by name has no database order: such notes and tag lists read every row and sort in
// memory, so they never page.
bool sortsByName(const ListParams& p)
{
    return (p.kind == ListKind::Notes || p.kind == ListKind::Tag) && p.sortKey == u"name";
}

// A listed row keeps the decrypted body, not the ciphertext it came from: a list scrolled through
// thousands of entries would otherwise hold every body twice, once base64-encoded.
store::EntryRecord withoutCiphertext(store::EntryRecord entry)
{
    entry.encryptedBlob.clear();
    entry.nonce.clear();
    entry.conflictRemoteBlob.reset();
    entry.conflictRemoteNonce.reset();
    return entry;
}

std::optional<store::EntrySort> sortOf(const ListParams& p)
{
    return store::EntrySort{p.sortKey, p.sortDir};
}

// Reads one page at `offset`, except name-sorted lists, which ignore limit and offset and answer
// every row of their kind or tag.
QList<store::EntryRecord> readRows(bridge::Connection& c, const ListParams& p, int limit, int offset)
{
    const QString note = store::ENTRY_TYPE_NOTE.toString();
    switch (p.kind) {
    case ListKind::Journal:
        return store::getEntries(c, limit, offset, store::ENTRY_TYPE_JOURNAL.toString());
    case ListKind::Notes:
        return sortsByName(p) ? store::getAllEntries(c, note)
                              : store::getEntries(c, limit, offset, note, sortOf(p));
    case ListKind::Tag:
        return sortsByName(p) ? store::getAllEntriesForTag(c, p.tag)
                              : store::getEntriesForTag(c, p.tag, limit, offset, sortOf(p));
    case ListKind::Pinned:
        return store::getPinnedEntries(c, limit, offset);
    case ListKind::Trash:
        return store::getDeletedEntries(c, limit, offset);
    }
    return {};
}

// The size of the whole list, not of the page; it feeds totalCount and hasMore.
qint64 countRows(bridge::Connection& c, const ListParams& p)
{
    switch (p.kind) {
    case ListKind::Journal:
        return store::getEntryCount(c, store::ENTRY_TYPE_JOURNAL.toString());
    case ListKind::Notes:
        return store::getEntryCount(c, store::ENTRY_TYPE_NOTE.toString());
    case ListKind::Tag:
        return store::getEntryCountForTag(c, p.tag);
    case ListKind::Pinned:
        return store::getPinnedEntryCount(c);
    case ListKind::Trash:
        return store::getDeletedEntryCount(c);
    }
    return 0;
}

// Pinned first (later pin first, equal pins by id), then the titles in natural order; the id
// breaks ties so that the order is total.
void sortByName(QList<ListRow>& rows, bool ascending)
{
    // Each title is extracted once per row before sorting, and rows are reached through pointers,
    // so the comparator never re-reads a body and rows are moved, not copied, into the result.
    struct Keyed
    {
        QString title;
        ListRow* row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(rows.size()));
    for (ListRow& row : rows)
        keyed.push_back({entries::extractNoteTitle(row.content), &row});
    // Pinned rows compare only by pinnedAt and then id, so `ascending` reorders only the unpinned
    // titles; the id tie-break stays ascending either way.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed& a, const Keyed& b) {
        const auto& pa = a.row->entry.pinnedAt;
        const auto& pb = b.row->entry.pinnedAt;
        if (pa.has_value() != pb.has_value())
            return pa.has_value();
        if (pa && *pa != *pb)
            return *pa > *pb;
        if (!pa) {
            const int order = entries::naturalCompare(a.title, b.title);
            if (order != 0)
                return ascending ? order < 0 : order > 0;
        }
        return a.row->entry.id < b.row->entry.id;
    });
    QList<ListRow> sorted;
    sorted.reserve(rows.size());
    for (const Keyed& k : keyed)
        sorted.append(std::move(*k.row));
    rows = std::move(sorted);
}

} // namespace

struct EntryListLoader::Fetched
{
    QList<ListRow> rows;
    qint64 count = 0;
};

EntryListLoader::EntryListLoader(store::LocalDb& localDb, shell::AppStore& app,
                                 store::EntryChangeFeed& changes, QObject* parent)
    : QObject(parent), m_localDb(localDb), m_app(app)
{
    // A new database or key makes every loaded body stale, so both start over with a fresh
    // generation.
    connect(&app, &shell::AppStore::dbChanged, this, [this] { request(Mode::Fresh); });
    connect(&app, &shell::AppStore::masterKeyChanged, this, [this] { request(Mode::Fresh); });
    connect(&changes, &store::EntryChangeFeed::entriesChanged, this, [this](const QStringList& ids) {
        // Changed entries may join the window: it grows by as many rows as could have joined.
        m_followGrowth += static_cast<int>(ids.size());
        request(Mode::Follow);
    });
    connect(&changes, &store::EntryChangeFeed::reset, this, [this] { request(Mode::Fresh); });
}

bool EntryListLoader::canLoad() const
{
    // A tag list without a tag has nothing to read.
    return m_app.isDbReady() && m_params.enabled &&
           (m_params.kind != ListKind::Tag || !m_params.tag.isEmpty());
}

void EntryListLoader::setParams(const ListParams& params)
{
    // The same params are skipped only while a load runs or rows are shown; an idle, empty list
    // with the same params is read again.
    if (params == m_params && (m_loading || !m_rows.isEmpty()))
        return;
    m_params = params;
    request(Mode::Fresh);
}

void EntryListLoader::refresh()
{
    request(Mode::Fresh);
}

void EntryListLoader::loadMore()
{
    // A More request during a load is dropped, not queued.
    if (m_hasMore && !m_loading)
        request(Mode::More);
}

void EntryListLoader::request(Mode mode)
{
    // When nothing can be loaded, the generation bump makes any running fetch drop its result.
    // changed is emitted only when something was on screen.
    if (!canLoad()) {
        ++m_generation;
        const bool wasShowing = !m_rows.isEmpty() || m_loading || m_totalCount != 0;
        m_rows.clear();
        m_loading = false;
        m_hasMore = false;
        m_totalCount = 0;
        m_followQueued = false;
        m_followGrowth = 0;
        if (wasShowing)
            Q_EMIT changed();
        releaseIdleWaiters();
        return;
    }
    // Behind a running load, Fresh replaces a queued Follow, a Follow is flagged, and More is
    // dropped; fetch starts the queued request when it ends.
    if (m_loading) {
        if (mode == Mode::Fresh) {
            m_freshQueued = true;
            m_followQueued = false;
        } else if (mode == Mode::Follow) {
            m_followQueued = true;
        }
        return;
    }
    // Only Fresh takes a new generation. More and Follow extend the current one, so a later Fresh
    // voids their results.
    if (mode == Mode::Fresh)
        ++m_generation;
    fetch(mode, m_generation);
}

QCoro::Task<void> EntryListLoader::fetch(Mode mode, quint64 generation)
{
    QPointer<EntryListLoader> self(this);
    m_loading = true;
    Q_EMIT changed();

    const ListParams params = m_params;
    const bool byName = sortsByName(params);
    // Follow re-reads from the top a window the size of the loaded rows plus the rows that may
    // have joined. For example, 45 rows and 3 changed ids give limit 48, while 10 rows and 2 ids
    // still read a full page of 30.
    const int offset = mode == Mode::More ? static_cast<int>(m_rows.size()) : 0;
    const int limit = mode == Mode::Follow
                          ? std::max<int>(PAGE_SIZE, static_cast<int>(m_rows.size()) + m_followGrowth)
                          : PAGE_SIZE;
    if (mode == Mode::Follow)
        m_followGrowth = 0;
    // Bodies already decrypted at the same stamp are reused: only changed rows are decrypted.
    QHash<QString, ListRow> known;
    // A Fresh load starts without a cache, except for name-sorted lists, whose every row is read
    // anyway and whose bodies stay reusable.
    if (mode != Mode::Fresh || byName)
        for (const ListRow& row : std::as_const(m_rows))
            known.insert(row.entry.id, row);
    // The key is taken once and copied into the job; with no key, every body lists as empty.
    const crypto::SharedKey key = m_app.sharedMasterKey();

    Fetched fetched;
    try {
        auto opening = m_localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        // The job captures copies of the params, cache and key, so it reads nothing from the
        // loader itself.
        auto reading = db.job([params, byName, offset, limit, known, key](bridge::Connection& c) {
            Fetched out;
            QList<store::EntryRecord> entries = readRows(c, params, limit, offset);
            out.rows.reserve(entries.size());
            for (store::EntryRecord& entry : entries) {
                const auto cached = known.constFind(entry.id);
                // A cached body is reused only at the same updatedAt; any other stamp means the
                // row changed and is decrypted again.
                if (cached != known.constEnd() && cached->entry.updatedAt == entry.updatedAt) {
                    out.rows.append({withoutCiphertext(std::move(entry)), cached->content});
                    continue;
                }
                QString content;
                if (key) {
                    try {
                        content = store::readEntryContent(entry, key->view());
                    } catch (const std::exception&) {
                        // Listed as an empty body ("Untitled").
                    }
                }
                out.rows.append({withoutCiphertext(std::move(entry)), std::move(content)});
            }
            if (byName)
                sortByName(out.rows, params.sortDir == u"asc");
            out.count = countRows(c, params);
            return out;
        });
        fetched = co_await reading;
    } catch (const std::exception& e) {
        qWarning() << "Entry list load failed:" << e.what();
        // `self` guards against the loader having been destroyed while the job ran. On failure,
        // the rows already shown stay as they were.
        if (!self)
            co_return;
        m_loading = false;
        Q_EMIT changed();
        if (self)
            releaseIdleWaiters();
        co_return;
    }
    if (!self)
        co_return;
    m_loading = false;
    // A result from an older generation is discarded, but the queued requests below still run.
    if (generation == m_generation) {
        const qsizetype got = fetched.rows.size();
        if (mode == Mode::More) {
            // Between pages, rows can shift down as entries join at the top, so a row already
            // shown is not appended twice.
            QSet<QString> present;
            for (const ListRow& row : std::as_const(m_rows))
                present.insert(row.entry.id);
            for (ListRow& row : fetched.rows)
                if (!present.contains(row.entry.id))
                    m_rows.append(std::move(row));
        } else {
            m_rows = std::move(fetched.rows);
        }
        // More rows exist only when the page came back full and fewer rows are held than the
        // count. For example, offset 30, limit 30, 30 rows got, 60 held and count 75 give true,
        // while 12 rows got gives false.
        m_hasMore = !byName && got >= limit && m_rows.size() < fetched.count;
        m_totalCount = fetched.count;
    }
    // A queued Fresh wins over a queued Follow. The next fetch sets m_loading again before this
    // one finishes, so the waiters below stay waiting until no load follows.
    if (m_freshQueued) {
        m_freshQueued = false;
        m_followQueued = false;
        ++m_generation;
        fetch(Mode::Fresh, m_generation);
    } else if (m_followQueued) {
        m_followQueued = false;
        fetch(Mode::Follow, m_generation);
    }
    Q_EMIT changed();
    if (self)
        releaseIdleWaiters();
}

QCoro::Task<void> EntryListLoader::settled()
{
    if (!m_loading)
        co_return;
    // The waiter's future finishes in releaseIdleWaiters, once this load and any load queued
    // behind it have ended.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_idleWaiters.append(promise);
    const QFuture<void> idle = promise->future();
    co_await idle;
}

void EntryListLoader::releaseIdleWaiters()
{
    if (m_loading)
        return;
    // The list is taken before any waiter finishes, so the member is empty again first.
    const auto waiters = std::exchange(m_idleWaiters, {});
    for (const auto& waiter : waiters)
        waiter->finish();
}

} // namespace penlet::lists
