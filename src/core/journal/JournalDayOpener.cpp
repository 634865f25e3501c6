/*
 * Finds or creates the journal entry of a calendar day. openDay holds the day key in the shared
 * m_opening set and looks the day up twice. Only when both look-ups find nothing and a master key
 * is held does it create a noon entry through EntryActions and mark it new. m_alive, cleared by
 * the destructor, lets a coroutine that outlives the opener stop before creating anything.
 */
#include "core/journal/JournalDayOpener.h"

#include "core/common/Clock.h"
#include "core/editing/NewEntries.h"
#include "core/lists/EntryActions.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryRepository.h"
#include "core/store/LocalDb.h"

#include <QDateTime>
#include <QTime>

namespace penlet::journal {

QString dayNoonDate(QDate day)
{
    // Noon local time is written as a UTC timestamp; on a day at UTC+2 that is 10:00Z.
    return toIsoTimestamp(QDateTime(day, QTime(12, 0), Qt::LocalTime));
}

JournalDayOpener::JournalDayOpener(store::LocalDb& localDb, shell::AppStore& app,
                                   lists::EntryActions& actions)
    : m_localDb(localDb), m_app(app), m_actions(actions)
{
}

JournalDayOpener::~JournalDayOpener()
{
    *m_alive = false;
}

QCoro::Task<std::optional<QString>> JournalDayOpener::lookUp(QString dayKey)
{
    auto opening = m_localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    auto reading = db.job([dayKey](bridge::Connection& c) -> std::optional<QString> {
        const auto entry = store::getEntryByDate(c, dayKey);
        return entry ? std::optional<QString>(entry->id) : std::nullopt;
    });
    const std::optional<QString> id = co_await reading;
    co_return id;
}

QCoro::Task<std::optional<QString>> JournalDayOpener::openDay(QString dayKey)
{
    const QDate day = QDate::fromString(dayKey, Qt::ISODate);
    if (!m_app.isDbReady() || !day.isValid() || m_opening->contains(dayKey))
        co_return std::nullopt;
    // Held before the first look-up: a second press while it runs would otherwise miss the entry
    // the first press is about to create.
    m_opening->insert(dayKey);
    // The guard removes the key when the coroutine ends, by return or by exception. It holds the
    // set by shared_ptr, so the removal still works after the opener is destroyed.
    struct Release
    {
        std::shared_ptr<QSet<QString>> set;
        QString key;
        ~Release() { set->remove(key); }
    } release{m_opening, dayKey};
    const std::shared_ptr<bool> alive = m_alive;

    auto looking = lookUp(dayKey);
    const std::optional<QString> existing = co_await looking;
    // A found entry is returned at once; without a master key nothing can be created, so an empty
    // day yields nothing.
    if (!*alive || existing || !m_app.hasMasterKey())
        co_return existing;
    // Another writer (a pull, the other pane) may have made the day's entry meanwhile.
    auto again = lookUp(dayKey);
    const std::optional<QString> made = co_await again;
    if (!*alive || made)
        co_return made;
    auto creating = m_actions.createJournalEntry(dayNoonDate(day));
    const QString id = co_await creating;
    editing::markNewEntry(id);
    co_return id;
}

} // namespace penlet::journal
