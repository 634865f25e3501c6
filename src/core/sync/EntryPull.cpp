#include "core/common/Error.h"
#include "core/store/SettingsRows.h"
#include "core/store/SyncBookkeeping.h"
#include "core/sync/BackendTables.h"
#include "core/sync/PullWindow.h"
#include "core/sync/RemoteEntryRow.h"
#include "core/sync/SyncEngine.h"

#include <QJsonArray>
#include <QSet>
#include <QtDebug>

namespace penlet::sync {

namespace {

void failIfRefused(const RestResult& result)
{
    if (result.ok())
        return;
    qWarning() << "Sync pull error:" << result.error->message;
    throw BackendFailure(*result.error);
}

} // namespace

QCoro::Task<QList<QJsonObject>> SyncEngine::fetchRowsSince(QString userId, QString floor, QString mark)
{
    // Between the floor and the watermark nearly every row is one this device already holds (after
    // an import or a first sync, all of them): their versions come first, bodies only for the
    // rows that are new here.
    QStringList overlapIds;
    if (floor != mark) {
        auto listing = selectEncryptedEntryVersions(m_ctx.rest, m_pages, userId, floor, mark);
        const RestResult versions = co_await listing;
        failIfRefused(versions);
        QList<store::VersionStamp> unknown;
        for (const QJsonValue& value : versions.data.toArray()) {
            const QJsonObject row = value.toObject();
            const store::VersionStamp version{row.value(QStringLiteral("id")).toString(),
                                              row.value(QStringLiteral("updated_at")).toString()};
            if (!wasRecentlyPushed(version.id, version.updatedAt) &&
                !m_known.contains(version.id, version.updatedAt))
                unknown.append(version);
        }
        if (!unknown.isEmpty()) {
            auto sorting =
                onDb([unknown](bridge::Connection& db) { return store::versionsToFetch(db, unknown); });
            overlapIds = co_await sorting;
        }
    }

    auto selecting = selectEncryptedEntriesSince(m_ctx.rest, m_pages, userId, mark);
    const RestResult newer = co_await selecting;
    failIfRefused(newer);
    QList<QJsonObject> rows;
    QSet<QString> taken;
    for (const QJsonValue& value : newer.data.toArray()) {
        rows.append(value.toObject());
        taken.insert(rows.last().value(QStringLiteral("id")).toString());
    }

    // A row changed again since its version was listed is already among the newer ones.
    overlapIds.removeIf([&taken](const QString& id) { return taken.contains(id); });
    // About 2 KB of address per request, well inside what servers and proxies accept, and an
    // answer no row cap shortens.
    constexpr qsizetype IDS_PER_REQUEST = SMALLEST_ROW_CAP;
    for (qsizetype from = 0; from < overlapIds.size(); from += IDS_PER_REQUEST) {
        auto fetching =
            selectEncryptedEntriesByIds(m_ctx.rest, userId, overlapIds.mid(from, IDS_PER_REQUEST));
        const RestResult late = co_await fetching;
        failIfRefused(late);
        for (const QJsonValue& value : late.data.toArray())
            rows.append(value.toObject());
    }
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("updated_at")).toString() <
               b.value(QStringLiteral("updated_at")).toString();
    });
    const QList<QJsonObject> fetched = rows;
    co_return fetched;
}

QCoro::Task<PullResult> SyncEngine::pullRemoteEntries(std::optional<QString> mark, Reach reach)
{
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return PullResult{};
    const QString markKey = QStringLiteral("entries_pulled_at");
    if (!mark) {
        auto dbWork0 = onDb([markKey](bridge::Connection& db) { return store::getSetting(db, markKey); });
        mark = co_await dbWork0;
    }
    const QString oldMark = mark.value_or(QString());
    // Without a watermark the database is new (a first sync, or another account's): nothing in it
    // came from the pulls remembered.
    if (oldMark.isEmpty())
        m_known.clear();

    // From a little behind the watermark: a row stamped before it may have landed since.
    const QString floor = reach == Reach::BehindWatermark ? pullFloor(oldMark) : oldMark;
    auto fetching = fetchRowsSince(*user, floor, oldMark);
    const QList<QJsonObject> rows = co_await fetching;
    if (rows.isEmpty())
        co_return PullResult{};

    const crypto::SharedKey key = m_ctx.masterKey();
    const Clock& clock = m_ctx.clock;
    PullResult pull;
    QString newMark = oldMark;
    QList<store::RemoteVersion> incoming;
    for (const QJsonObject& row : rows) {
        const store::RemoteVersion remote = remoteVersionFromJson(row);
        // Skipped and failed rows still move the mark: they are fetched again only once they change.
        if (remote.updatedAt > newMark)
            newMark = remote.updatedAt;
        // The overlap fetches again what an earlier pull applied; that is passed over.
        if (!wasRecentlyPushed(remote.id, remote.updatedAt) && !m_known.contains(remote.id, remote.updatedAt))
            incoming.append(remote);
    }

    // Applied in order, a few hundred rows per database job and transaction: one job per row made
    // a first pull of thousands of entries wait on thousands of thread hand-overs.
    struct Applied
    {
        QString id;
        QString updatedAt;
        std::optional<store::ApplyOutcome> outcome;
        QString failure;
    };
    constexpr qsizetype ROWS_PER_JOB = 500;
    for (qsizetype from = 0; from < incoming.size(); from += ROWS_PER_JOB) {
        const QList<store::RemoteVersion> batch = incoming.mid(from, ROWS_PER_JOB);
        auto applying = onDb([&clock, batch, key](bridge::Connection& db) {
            QList<Applied> results;
            db.transaction([&] {
                for (const store::RemoteVersion& remote : batch) {
                    try {
                        results.append({remote.id,
                                        remote.updatedAt,
                                        store::applyRemoteEntry(db, clock, remote, crypto::keyView(key)),
                                        {}});
                    } catch (const std::exception& error) {
                        results.append(
                            {remote.id, remote.updatedAt, std::nullopt, QString::fromUtf8(error.what())});
                    }
                }
            });
            return results;
        });
        const QList<Applied> results = co_await applying;
        QStringList changed;
        for (const Applied& applied : results) {
            if (!applied.outcome) {
                qWarning() << "Sync pull error for entry" << applied.id << applied.failure;
                continue;
            }
            const store::ApplyOutcome& outcome = *applied.outcome;
            m_known.add(applied.id, applied.updatedAt);
            const bool replaced = outcome.kind == store::ApplyOutcome::Kind::Applied ||
                                  outcome.kind == store::ApplyOutcome::Kind::Inserted;
            if (replaced && outcome.entry && !observers().hasPendingForEntry(applied.id))
                observers().notifyRemoteApplied(applied.id, *outcome.entry);
            if (outcome.kind != store::ApplyOutcome::Kind::Noop) {
                ++pull.pulled;
                changed.append(applied.id);
            }
            pull.outcomes.append(outcome);
        }
        if (m_ctx.changes)
            m_ctx.changes->publish(changed);
    }

    m_known.forgetUpTo(pullFloor(newMark));
    if (newMark != oldMark) {
        try {
            auto dbWork2 = onDb([&clock, markKey, newMark](bridge::Connection& db) {
                store::setSettingLocal(db, clock, markKey, newMark);
            });
            co_await dbWork2;
        } catch (const std::exception& error) {
            qWarning() << "Failed to persist entries watermark:" << error.what();
        }
    }
    const PullResult done = pull;
    co_return done;
}

} // namespace penlet::sync
