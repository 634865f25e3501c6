#include "core/common/Error.h"
#include "core/store/SettingsRows.h"
#include "core/sync/BackendTables.h"
#include "core/sync/RemoteEntryRow.h"
#include "core/sync/SyncEngine.h"

#include <QJsonArray>
#include <QtDebug>

namespace penlet::sync {

QCoro::Task<PullResult> SyncEngine::pullRemoteEntries(std::optional<QString> mark)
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

    auto selecting = selectEncryptedEntriesSince(m_ctx.rest, *user, oldMark);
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
        if (!wasRecentlyPushed(remote.id, remote.updatedAt))
            incoming.append(remote);
    }

    // Applied in order, a few hundred rows per database job and transaction: one job per row made
    // a first pull of thousands of entries wait on thousands of thread hand-overs.
    struct Applied
    {
        QString id;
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
                                        store::applyRemoteEntry(db, clock, remote, crypto::keyView(key)),
                                        {}});
                    } catch (const std::exception& error) {
                        results.append({remote.id, std::nullopt, QString::fromUtf8(error.what())});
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
