#pragma once

#include <QCoroTask>
#include <QDate>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::lists {
class EntryActions;
}
namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class LocalDb;
}

namespace penlet::journal {

// The instant a journal entry started from a calendar day carries: 12:00 local time on that day,
// written in UTC.
QString dayNoonDate(QDate day);

// Opening a calendar day: the live entry of that day (the one edited last), or a new journal
// entry at noon of the day when there is none. A day is held from the first look-up until the
// answer, so presses that come while it is being opened do nothing and a day never gains two
// entries however fast the presses come.
class JournalDayOpener
{
public:
    JournalDayOpener(store::LocalDb& localDb, shell::AppStore& app, lists::EntryActions& actions);
    ~JournalDayOpener();

    // The id to select; nothing while the database is not ready, while the day is being opened,
    // or when the day is empty and no master key is held. A failure passes on, and frees the day.
    QCoro::Task<std::optional<QString>> openDay(QString dayKey);
    bool isOpening(const QString& dayKey) const { return m_opening->contains(dayKey); }

private:
    QCoro::Task<std::optional<QString>> lookUp(QString dayKey);

    store::LocalDb& m_localDb;
    shell::AppStore& m_app;
    lists::EntryActions& m_actions;
    // Shared with the running look-ups, which may finish after the opener is gone.
    std::shared_ptr<QSet<QString>> m_opening = std::make_shared<QSet<QString>>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penlet::journal
