#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/store/EntryRepository.h"
#include "core/sync/BackendTables.h"
#include "core/sync/PullWindow.h"
#include "core/sync/RemoteEntryRow.h"
#include "core/sync/SyncEngine.h"

#include <QJsonArray>
#include <QtDebug>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace penlet::sync {

namespace {

// The columns an older backend table may lack, in the order their absence is probed.
const std::array<QString, 4>& optionalColumns()
{
    static const std::array<QString, 4> names{QStringLiteral("entry_type"), QStringLiteral("deleted_at"),
                                              QStringLiteral("icon"), QStringLiteral("pinned_at")};
    return names;
}

QJsonValue nullable(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

bool hasRows(const QJsonValue& data)
{
    return (data.isArray() && !data.toArray().isEmpty()) || data.isObject();
}

QString messageOf(const RestResult& result)
{
    return result.error ? result.error->message : QString();
}

} // namespace

struct SyncEngine::PushQueue
{
    QString userId;
    QList<store::EntryRecord> dirty;
    crypto::SharedKey key;
    qsizetype next = 0;
    int pushed = 0;
    // The first failure stops the queue; writes already in flight finish and are recorded.
    std::exception_ptr failure;
};

QCoro::Task<int> SyncEngine::pushDirtyEntries()
{
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return 0;
    const crypto::SharedKey key = m_ctx.masterKey();
    // A body still in the clear (a database carried over from before bodies were encrypted) is
    // encrypted before anything is sent; without the key it stays here.
    auto dbWork0 = onDb([key](bridge::Connection& db) {
        if (key)
            store::migratePlaintextEntries(db, key->view());
        QList<store::EntryRecord> rows = store::getDirtyEntries(db);
        rows.removeIf([](const store::EntryRecord& row) { return row.nonce == store::PLAINTEXT_NONCE; });
        return rows;
    });
    QList<store::EntryRecord> dirty = co_await dbWork0;
    PushQueue queue;
    queue.userId = *user;
    queue.dirty = std::move(dirty);
    queue.key = key;

    auto probing = pushWorker(&queue, std::min<qsizetype>(1, queue.dirty.size()));
    co_await probing;
    if (!queue.failure && queue.next < queue.dirty.size()) {
        std::vector<QCoro::Task<void>> workers;
        const qsizetype count = std::min<qsizetype>(PUSHES_IN_FLIGHT, queue.dirty.size() - queue.next);
        for (qsizetype i = 0; i < count; ++i)
            workers.push_back(pushWorker(&queue, queue.dirty.size()));
        for (QCoro::Task<void>& worker : workers)
            co_await worker;
    }
    // Also after a failure: the writes that did succeed are recorded, not sent again next time.
    try {
        auto recording = recordAcknowledgements();
        co_await recording;
    } catch (const std::exception& error) {
        if (queue.failure)
            qWarning() << "Sync push: could not record acknowledgements:" << error.what();
        else
            queue.failure = std::current_exception();
    }
    // Versions whose acknowledgement could not be recorded are no longer held as echoes for good.
    m_recent.releaseHeld();
    if (queue.failure)
        std::rethrow_exception(queue.failure);
    co_return queue.pushed;
}

QCoro::Task<void> SyncEngine::pushWorker(PushQueue* queue, qsizetype end)
{
    const auto fail = [queue] {
        if (!queue->failure)
            queue->failure = std::current_exception();
    };
    while (!queue->failure && queue->next < end) {
        const store::EntryRecord& entry = queue->dirty.at(queue->next++);
        try {
            auto pushing = pushEntry(queue->userId, entry, queue->key);
            if (co_await pushing)
                ++queue->pushed;
        } catch (const std::exception& error) {
            qWarning() << "Sync push exception for entry" << entry.id << error.what();
            fail();
            continue;
        } catch (...) {
            fail();
            continue;
        }
        if (m_unrecorded.size() >= ACKNOWLEDGEMENTS_PER_JOB) {
            try {
                auto recording = recordAcknowledgements();
                co_await recording;
            } catch (...) {
                fail();
            }
        }
    }
}

QJsonObject SyncEngine::outgoingRow(const store::EntryRecord& entry, const QString& userId) const
{
    QJsonObject row{
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("date"), nullable(entry.date)},
        {QStringLiteral("encrypted_blob"), entry.encryptedBlob},
        {QStringLiteral("nonce"), entry.nonce},
        {QStringLiteral("created_at"), entry.createdAt},
        {QStringLiteral("updated_at"), entry.updatedAt},
        {QStringLiteral("entry_type"), entry.entryType},
        {QStringLiteral("deleted_at"), nullable(entry.deletedAt)},
        {QStringLiteral("icon"), nullable(entry.icon)},
        {QStringLiteral("pinned_at"), nullable(entry.pinnedAt)},
    };
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i] == Column::Absent)
            row.remove(optionalColumns()[i]);
    return row;
}

bool SyncEngine::acknowledge(const QString& id, const QString& pushedUpdatedAt)
{
    m_unrecorded.append({id, pushedUpdatedAt});
    return true;
}

QCoro::Task<void> SyncEngine::recordAcknowledgements()
{
    if (m_unrecorded.isEmpty())
        co_return;
    const QList<Acknowledgement> batch = std::exchange(m_unrecorded, {});
    // One transaction for the batch; an entry that cannot be marked leaves the others marked.
    auto recording = onDb([batch](bridge::Connection& db) {
        QStringList failures;
        db.transaction([&] {
            for (const Acknowledgement& ack : batch) {
                try {
                    store::markEntrySynced(db, ack.id, ack.updatedAt);
                    failures.append(QString());
                } catch (const Error& error) {
                    failures.append(error.message());
                }
            }
        });
        return failures;
    });
    const QStringList failures = co_await recording;
    std::optional<QString> first;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        // Recorded: the echo is recognised for a few seconds more, then by the row's own base.
        m_recent.remember(batch.at(i).id, batch.at(i).updatedAt);
        if (failures.at(i).isEmpty())
            m_known.add(batch.at(i).id, batch.at(i).updatedAt);
        if (!failures.at(i).isEmpty()) {
            qWarning() << "Sync push: could not mark entry" << batch.at(i).id << "synced:" << failures.at(i);
            if (!first)
                first = failures.at(i);
        }
    }
    if (first)
        throw Error(*first);
}

QCoro::Task<bool> SyncEngine::pushEntry(QString userId, store::EntryRecord local, crypto::SharedKey key)
{
    // Stamped on a clock that is off, long before this push, or behind the one that wrote the base:
    // pushed as it is, this version would land behind other devices' watermarks or look older than
    // the version it replaces, and they would never take it.
    const QString id = local.id;
    auto stamping = stampForPush(local.updatedAt, local.baseUpdatedAt,
                                 [id](bridge::Connection& db, const QString& from, const QString& to) {
                                     return store::restampEntry(db, id, from, to);
                                 });
    const std::optional<QString> stamp = co_await stamping;
    if (!stamp)
        co_return false;
    local.updatedAt = *stamp;
    const QJsonObject row = outgoingRow(local, userId);
    if (!local.baseUpdatedAt) {
        auto inserting = writeEntry(Write::Insert, row, userId, QString());
        const RestResult result = co_await inserting;
        if (result.ok()) {
            const bool done = acknowledge(local.id, local.updatedAt);
            co_return done;
        }
        const QString message = messageOf(result);
        if (message.contains(u"duplicate", Qt::CaseInsensitive) ||
            message.contains(u"unique", Qt::CaseInsensitive)) {
            auto recovering = recoverFromMissingBase(userId, local, key);
            const bool done = co_await recovering;
            co_return done;
        }
        qWarning() << "Sync push insert error for entry" << local.id << message;
        throw BackendFailure(*result.error);
    }

    auto updating = writeEntry(Write::Update, row, userId, *local.baseUpdatedAt);
    const RestResult result = co_await updating;
    if (!result.ok()) {
        qWarning() << "Sync push update error for entry" << local.id << messageOf(result);
        throw BackendFailure(result.error.value_or(BackendError{}));
    }
    if (hasRows(result.data)) {
        const bool done = acknowledge(local.id, local.updatedAt);
        co_return done;
    }
    auto deciding = fastForwardOrStash(userId, local, std::nullopt, key);
    const bool done = co_await deciding;
    co_return done;
}

QCoro::Task<bool> SyncEngine::recoverFromMissingBase(QString userId, store::EntryRecord local,
                                                     crypto::SharedKey key)
{
    QString failure;
    auto fetching = fetchRemote(userId, local.id, &failure);
    const std::optional<QJsonObject> remote = co_await fetching;
    if (!remote) {
        qWarning() << "recoverFromMissingBase: could not fetch remote" << local.id << failure;
        co_await stashConflict(userId, local.id);
        co_return false;
    }
    const store::RemoteVersion version = remoteVersionFromJson(*remote);
    if (version.encryptedBlob == local.encryptedBlob && version.nonce == local.nonce &&
        version.updatedAt == local.updatedAt && version.pinnedAt == local.pinnedAt) {
        // Our own earlier insert whose answer never arrived.
        const bool done = acknowledge(local.id, local.updatedAt);
        co_return done;
    }
    // Anything else is another version of this entry, however old its stamp: another device may
    // have pulled our unacknowledged insert and edited it on a clock behind ours. Only the bodies
    // tell whether overwriting it would lose that edit.
    auto deciding = fastForwardOrStash(userId, local, remote, key);
    const bool done = co_await deciding;
    co_return done;
}

QCoro::Task<bool> SyncEngine::fastForwardOrStash(QString userId, store::EntryRecord local,
                                                 std::optional<QJsonObject> remote, crypto::SharedKey key)
{
    if (!remote) {
        QString failure;
        auto fetching = fetchRemote(userId, local.id, &failure);
        remote = co_await fetching;
        if (!remote) {
            qWarning() << "maybeFastForwardOrStashConflict: could not fetch remote" << local.id << failure;
            co_await stashConflict(userId, local.id);
            co_return false;
        }
    }
    const store::RemoteVersion version = remoteVersionFromJson(*remote);
    const store::ConflictOutcome outcome = store::decideConflictOutcome(local, version, crypto::keyView(key));
    const Clock& clock = m_ctx.clock;
    const QString id = local.id;

    if (outcome.kind == store::ConflictOutcome::Kind::FastForward) {
        const QString decidedOn = local.updatedAt;
        auto dbWork2 = onDb([&clock, id, decidedOn, version, outcome](bridge::Connection& db) {
            return store::applyConflictFastForward(db, clock, id, decidedOn, version.updatedAt,
                                                   outcome.metadata, outcome.mustPush());
        });
        const bool applied = co_await dbWork2;
        // Edited while the remote was fetched: the decision no longer holds; the next run decides
        // again with the newer row.
        if (!applied)
            co_return false;
        if (!outcome.mustPush()) {
            m_recent.remember(id, version.updatedAt);
            co_return true;
        }
        auto dbWork3 = onDb([id](bridge::Connection& db) { return store::getEntryById(db, id); });
        const std::optional<store::EntryRecord> fresh = co_await dbWork3;
        if (fresh) {
            auto updating = writeEntry(Write::Update, outgoingRow(*fresh, userId), userId, version.updatedAt);
            const RestResult result = co_await updating;
            if (result.ok() && hasRows(result.data)) {
                const bool done = acknowledge(id, fresh->updatedAt);
                co_return done;
            }
        }
    }

    const store::ConflictStash stash{version.encryptedBlob, version.nonce, version.updatedAt};
    auto dbWork4 = onDb([id, stash](bridge::Connection& db) { store::markEntryConflict(db, id, stash); });
    co_await dbWork4;
    co_return false;
}

QCoro::Task<void> SyncEngine::stashConflict(QString userId, QString id)
{
    QString failure;
    auto fetching = fetchRemote(userId, id, &failure);
    const std::optional<QJsonObject> remote = co_await fetching;
    if (!remote) {
        // Left dirty: the next sync tries again.
        qWarning() << "Could not fetch remote for conflict stash:" << id << failure;
        co_return;
    }
    const store::RemoteVersion version = remoteVersionFromJson(*remote);
    const store::ConflictStash stash{version.encryptedBlob, version.nonce, version.updatedAt};
    auto dbWork5 = onDb([id, stash](bridge::Connection& db) { store::markEntryConflict(db, id, stash); });
    co_await dbWork5;
}

QCoro::Task<std::optional<QJsonObject>> SyncEngine::fetchRemote(QString userId, QString id, QString* failure)
{
    auto selecting = selectEncryptedEntry(m_ctx.rest, userId, id);
    const RestResult result = co_await selecting;
    if (!result.ok()) {
        *failure = messageOf(result);
        co_return std::nullopt;
    }
    const std::optional<QJsonObject> row = firstRow(result.data);
    if (!row)
        *failure = QStringLiteral("not found");
    co_return row;
}

QCoro::Task<RestResult> SyncEngine::sendEntry(Write kind, QJsonObject row, QString userId,
                                              QString baseUpdatedAt)
{
    if (kind == Write::Insert) {
        RestRequest request = RestRequest::insert(QStringLiteral("encrypted_entries"), row);
        request.returning();
        auto executing = m_ctx.rest.execute(std::move(request));
        const RestResult result = co_await executing;
        co_return result;
    }
    const QString id = row.value(QStringLiteral("id")).toString();
    auto updating = updateEncryptedEntryIfUnchanged(m_ctx.rest, userId, id, baseUpdatedAt, row);
    const RestResult result = co_await updating;
    co_return result;
}

QCoro::Task<RestResult> SyncEngine::writeEntry(Write kind, QJsonObject row, QString userId,
                                               QString baseUpdatedAt)
{
    // Held before sending: the backend announces the write on the realtime feed as it stores it,
    // and that echo can be read before the answer to this request. A version that never got
    // written cannot echo, so holding it early is harmless.
    const QString id = row.value(QStringLiteral("id")).toString();
    const QString stamp = row.value(QStringLiteral("updated_at")).toString();
    m_recent.hold(id, stamp);
    auto sending = sendEntry(kind, row, userId, baseUpdatedAt);
    RestResult result = co_await sending;
    // An older backend table names the column it lacks; drop it and try again, once per column.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const QString& column = optionalColumns()[i];
        if (!result.error || !result.error->message.contains(column))
            continue;
        m_columns[i] = Column::Absent;
        row.remove(column);
        auto retrying = sendEntry(kind, row, userId, baseUpdatedAt);
        result = co_await retrying;
    }
    if (kind == Write::Insert && result.ok())
        for (Column& flag : m_columns)
            if (flag == Column::Unknown)
                flag = Column::Present;
    // A write that will be acknowledged stays held until then; any other one for a few seconds
    // (a failed request may still have landed).
    if (!result.ok() || (kind == Write::Update && !hasRows(result.data)))
        m_recent.remember(id, stamp);
    const RestResult last = result;
    co_return last;
}

} // namespace penlet::sync
