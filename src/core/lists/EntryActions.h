#pragma once

#include "core/store/EntryRecord.h"
#include "core/store/EntryRepository.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class EntryChangeFeed;
class LocalDb;
} // namespace penlet::store

namespace penlet::lists {

struct PinnedNeighbours
{
    bool above = false;
    bool below = false;
};

// What the lists and the main panel do to entries. Each operation is one database job (the
// entries of a bulk action together), then tells the change feed which entries it touched.
// Failures pass to the caller unchanged.
class EntryActions
{
public:
    EntryActions(store::LocalDb& localDb, shell::AppStore& app, store::EntryChangeFeed& changes,
                 const Clock& clock);

    // A note carrying `tag` when one is given (its tag row written with it), or a journal entry
    // dated now. Answers the new id.
    QCoro::Task<QString> createNote(QString tag);
    // Dated now, or at `date` (an ISO instant) when one is given.
    QCoro::Task<QString> createJournalEntry(QString date = {});

    QCoro::Task<void> pin(QStringList ids);
    QCoro::Task<void> unpin(QStringList ids);
    QCoro::Task<bool> movePin(QString id, store::PinDirection direction, store::PinFilter scope);
    QCoro::Task<PinnedNeighbours> pinnedNeighbours(QString id, store::PinFilter scope);
    // Answers the ids of the copies, in the order of `ids`.
    QCoro::Task<QStringList> duplicate(QStringList ids);
    QCoro::Task<void> moveToTrash(QStringList ids);
    QCoro::Task<void> restore(QStringList ids);
    QCoro::Task<void> deleteForever(QStringList ids);
    QCoro::Task<void> setIcon(QStringList ids, std::optional<QString> icon);
    QCoro::Task<void> setDate(QString id, QString date);
    // The entry in conflict edited last, if any.
    QCoro::Task<std::optional<store::EntryRecord>> newestConflict();
    // Rewrites the first line of the body as the title; false when the trimmed title is already
    // the first line's (then nothing is written).
    QCoro::Task<bool> rename(QString id, QString title);

private:
    using Work = std::function<QStringList(bridge::Connection&)>;
    // Runs `work` in one transaction (unless the store operation holds its own) and publishes
    // the ids it answers.
    QCoro::Task<QStringList> write(Work work, bool tagsChanged, bool ownTransaction = true);

    store::LocalDb& m_localDb;
    shell::AppStore& m_app;
    store::EntryChangeFeed& m_changes;
    const Clock& m_clock;
};

} // namespace penlet::lists
