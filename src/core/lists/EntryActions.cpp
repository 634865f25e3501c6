/*
 * Carries out the entry list's commands against the local database. Every change goes through
 * write, which runs a closure as a job on the database handle, usually inside one transaction.
 * Once the job has finished, write bumps the application's tag version when the command may have
 * changed tags and publishes the touched ids to the change feed. Commands that encrypt take the
 * master key with requireMasterKey before the job starts. pinnedNeighbours and newestConflict only
 * read and publish nothing.
 */
#include "core/lists/EntryActions.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/entries/EntryTitles.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/EntrySave.h"
#include "core/store/LocalDb.h"
#include "core/store/SyncBookkeeping.h"
#include "core/store/TagIndex.h"
#include "core/store/TagText.h"

#include <QCoroFuture>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace penlet::lists {

namespace {

// The first line as the rename field compares it: trimmed, without a heading marker.
QString firstLineTitle(const QString& body)
{
    // Static so the pattern is built once; the ^ anchor strips only a leading marker of one to six
    // # followed by whitespace. "  ## Ideas " gives "Ideas", while "#ideas" and a line starting
    // with seven #s keep their text.
    static const QRegularExpression heading(u"^\\s*#{1,6}\\s+"_s);
    // section with index 0 returns everything before the first newline, or the whole body when it
    // has none.
    QString line = body.section(u'\n', 0, 0).trimmed();
    line.remove(heading);
    return line.trimmed();
}


} // namespace

EntryActions::EntryActions(store::LocalDb& localDb, shell::AppStore& app, store::EntryChangeFeed& changes,
                           const Clock& clock)
    : m_localDb(localDb), m_app(app), m_changes(changes), m_clock(clock)
{
}

QCoro::Task<QStringList> EntryActions::write(Work work, bool tagsChanged, bool ownTransaction)
{
    auto opening = m_localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    // When ownTransaction is false the closure runs directly on the connection, for work that
    // opens its own transaction, as movePin's does.
    auto running = db.job([work, ownTransaction](bridge::Connection& c) {
        return ownTransaction ? c.transaction([&] { return work(c); }) : work(c);
    });
    const QStringList touched = co_await running;
    // The tag version is bumped only after the job has finished and before publishing; the touched
    // list is published even when it is empty, as it is for a rename that changes nothing.
    if (tagsChanged)
        m_app.bumpTagVersion();
    m_changes.publish(touched);
    co_return touched;
}

QCoro::Task<QString> EntryActions::createNote(QString tag)
{
    // The key is taken on the calling side and the shared key is captured into the job, so the
    // closure never reads the application store.
    const auto key = shell::requireMasterKey(m_app);
    const Clock* clock = &m_clock;
    // An empty tag means none: the note starts untagged and tagsChanged stays false; otherwise the
    // tag goes to createEntry and into the tag index.
    const std::optional<QString> carried = tag.isEmpty() ? std::nullopt : std::optional<QString>(tag);
    auto writing = write(
        [clock, key, carried](bridge::Connection& c) {
            const store::EntryRecord entry =
                store::createEntry(c, *clock, std::nullopt, store::ENTRY_TYPE_NOTE.toString(), key->view(),
                                   std::nullopt, carried);
            store::updateEntryTags(c, entry.id, carried ? QStringList{*carried} : QStringList{});
            return QStringList{entry.id};
        },
        carried.has_value());
    const QStringList ids = co_await writing;
    co_return ids.first();
}

QCoro::Task<QString> EntryActions::createJournalEntry(QString date)
{
    const auto key = shell::requireMasterKey(m_app);
    const Clock* clock = &m_clock;
    auto writing = write(
        [clock, key, date](bridge::Connection& c) {
            const store::EntryRecord entry =
                store::createEntry(c, *clock, date.isEmpty() ? nowIso(*clock) : date,
                                   store::ENTRY_TYPE_JOURNAL.toString(), key->view());
            store::updateEntryTags(c, entry.id, {});
            return QStringList{entry.id};
        },
        false);
    const QStringList ids = co_await writing;
    co_return ids.first();
}

QCoro::Task<void> EntryActions::pin(QStringList ids)
{
    const Clock* clock = &m_clock;
    auto writing = write(
        [clock, ids](bridge::Connection& c) {
            for (const QString& id : ids)
                store::pinEntry(c, *clock, id);
            return ids;
        },
        false);
    co_await writing;
}

QCoro::Task<void> EntryActions::unpin(QStringList ids)
{
    const Clock* clock = &m_clock;
    auto writing = write(
        [clock, ids](bridge::Connection& c) {
            for (const QString& id : ids)
                store::unpinEntry(c, *clock, id);
            return ids;
        },
        false);
    co_await writing;
}

QCoro::Task<bool> EntryActions::movePin(QString id, store::PinDirection direction, store::PinFilter scope)
{
    const Clock* clock = &m_clock;
    // The result is computed inside the job, so it comes back through a shared flag that is read
    // after the await.
    auto moved = std::make_shared<bool>(false);
    auto writing = write(
        [clock, id, direction, scope, moved](bridge::Connection& c) {
            // The neighbour is looked up before the swap, so it is the entry that trades places,
            // and it is published together with the moved one.
            const auto neighbour = store::getPinnedNeighbor(c, id, direction, scope);
            *moved = direction == store::PinDirection::Up ? store::pinMoveUp(c, *clock, id, scope)
                                                          : store::pinMoveDown(c, *clock, id, scope);
            QStringList touched{id};
            if (neighbour)
                touched.append(neighbour->id);
            return touched;
        },
        false, false); // the swap holds its own transaction
    co_await writing;
    const bool result = *moved;
    co_return result;
}

QCoro::Task<PinnedNeighbours> EntryActions::pinnedNeighbours(QString id, store::PinFilter scope)
{
    auto opening = m_localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto reading = db.job([id, scope](bridge::Connection& c) {
        PinnedNeighbours n;
        // Two read-only lookups, reduced to booleans; nothing is published.
        n.above = store::getPinnedNeighbor(c, id, store::PinDirection::Up, scope).has_value();
        n.below = store::getPinnedNeighbor(c, id, store::PinDirection::Down, scope).has_value();
        return n;
    });
    const PinnedNeighbours result = co_await reading;
    co_return result;
}

QCoro::Task<QStringList> EntryActions::duplicate(QStringList ids)
{
    const auto key = shell::requireMasterKey(m_app);
    const Clock* clock = &m_clock;
    auto writing = write(
        [clock, key, ids](bridge::Connection& c) {
            QStringList copies;
            for (const QString& id : ids) {
                // Each copy's tags are computed from its own decrypted body and written to the tag
                // index.
                const store::EntryRecord copy = store::duplicateEntry(c, *clock, id, key->view());
                store::updateEntryTags(c, copy.id,
                                       store::extractTags(store::readEntryContent(copy, key->view())));
                copies.append(copy.id);
            }
            return copies;
        },
        true);
    const QStringList copies = co_await writing;
    co_return copies;
}

QCoro::Task<void> EntryActions::moveToTrash(QStringList ids)
{
    const Clock* clock = &m_clock;
    // Trash, restore and permanent delete all pass tagsChanged as true; pin, unpin and the icon
    // and date changes pass false.
    auto writing = write(
        [clock, ids](bridge::Connection& c) {
            for (const QString& id : ids)
                store::softDeleteEntry(c, *clock, id);
            return ids;
        },
        true);
    co_await writing;
}

QCoro::Task<void> EntryActions::restore(QStringList ids)
{
    const Clock* clock = &m_clock;
    auto writing = write(
        [clock, ids](bridge::Connection& c) {
            for (const QString& id : ids)
                store::restoreEntry(c, *clock, id);
            return ids;
        },
        true);
    co_await writing;
}

QCoro::Task<void> EntryActions::deleteForever(QStringList ids)
{
    const Clock* clock = &m_clock;
    auto writing = write(
        [clock, ids](bridge::Connection& c) {
            for (const QString& id : ids)
                store::permanentlyDeleteEntry(c, *clock, id);
            return ids;
        },
        true);
    co_await writing;
}

QCoro::Task<void> EntryActions::setIcon(QStringList ids, std::optional<QString> icon)
{
    const Clock* clock = &m_clock;
    auto writing = write(
        [clock, ids, icon](bridge::Connection& c) {
            for (const QString& id : ids)
                store::updateEntryIcon(c, *clock, id, icon);
            return ids;
        },
        false);
    co_await writing;
}

QCoro::Task<void> EntryActions::setDate(QString id, QString date)
{
    const Clock* clock = &m_clock;
    auto writing = write(
        [clock, id, date](bridge::Connection& c) {
            store::updateEntryDate(c, *clock, id, date);
            return QStringList{id};
        },
        false);
    co_await writing;
}

QCoro::Task<std::optional<store::EntryRecord>> EntryActions::newestConflict()
{
    auto opening = m_localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto reading = db.job([](bridge::Connection& c) -> std::optional<store::EntryRecord> {
        const QList<store::EntryRecord> conflicts = store::getConflictEntries(c);
        if (conflicts.isEmpty())
            return std::nullopt;
        return conflicts.first();
    });
    const std::optional<store::EntryRecord> newest = co_await reading;
    co_return newest;
}

QCoro::Task<bool> EntryActions::rename(QString id, QString title)
{
    const auto key = shell::requireMasterKey(m_app);
    const Clock* clock = &m_clock;
    // The title is trimmed and then compared with the body's first line after firstLineTitle has
    // stripped it: for a body starting "# Plan" and the title " Plan ", nothing is written and the
    // result is false.
    const QString wanted = title.trimmed();
    auto writing = write(
        [clock, key, id, wanted](bridge::Connection& c) {
            const auto entry = store::getEntryById(c, id);
            // A missing entry also yields an empty list, so it reports false rather than throwing.
            if (!entry)
                return QStringList{};
            const QString body = store::readEntryContent(*entry, key->view());
            if (firstLineTitle(body) == wanted)
                return QStringList{};
            // replaceFirstLineTitle builds the new body, and saveEntryBody stores it with the key;
            // this write passes tagsChanged as true.
            store::saveEntryBody(c, *clock, id, entries::replaceFirstLineTitle(body, wanted), key->view());
            return QStringList{id};
        },
        true);
    const QStringList touched = co_await writing;
    // True only when a new body was saved.
    co_return !touched.isEmpty();
}

} // namespace penlet::lists
