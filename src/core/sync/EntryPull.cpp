#include "core/common/Error.h"
#include "core/store/SettingsRows.h"
#include "core/sync/BackendTables.h"
#include "core/sync/PullWindow.h"
#include "core/sync/RemoteEntryRow.h"
#include "core/sync/SyncEngine.h"

#include <QJsonArray>
#include <QtDebug>

namespace penlet::sync {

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
    const QString from = reach == Reach::BehindWatermark ? pullFloor(oldMark) : oldMark;
    auto selecting = selectEncryptedEntriesSince(m_ctx.rest, *user, from);
    const RestResult result = co_await selecting;
    if (!result.ok()) {
        qWarning() << "Sync pull error:" << result.error->message;
        throw BackendFailure(*result.error);
    }
    const QJsonArray rows = result.data.toArray();
    if (rows.isEmpty())
        co_return PullResult{};

    const crypto::SharedKey key = m_ctx.masterKey();
    const Clock& clock = m_ctx.clock;
    PullResult pull;
    QString newMark = oldMark;
    QList<store::RemoteVersion> incoming;
    for (const QJsonValue& value : rows) {
        const store::RemoteVersion remote = remoteVersionFromJson(value.toObject());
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
                        results.append({remote.id, remote.updatedAt,
                                        store::applyRemoteEntry(db, clock, remote, crypto::keyView(key)), {}});
                    } catch (const std::exception& error) {
                        results.append({remote.id, remote.updatedAt, std::nullopt, QString::fromUtf8(error.what())});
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
            const bool replaced = outcome.kind == store::ApplyOutcome::Kind::Applied
                                  || outcome.kind == store::ApplyOutcome::Kind::Inserted;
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
