#pragma once

#include "core/journal/CalendarMonth.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class EntryChangeFeed;
class LocalDb;
} // namespace penlet::store

namespace penlet::journal {

// The days of one month that hold a live journal entry (the calendar's dots). The month is read
// whole when it is set and when the database opens; after that only the entries the change feed
// names are read again, so a saved keystroke or a pull of a few rows costs one small query. An
// answer that arrives after a newer question is dropped.
class JournalDates : public QObject
{
    Q_OBJECT

public:
    JournalDates(store::LocalDb& localDb, shell::AppStore& app, store::EntryChangeFeed& changes,
                 QObject* parent = nullptr);

    void setMonth(CalendarMonth month);
    CalendarMonth month() const { return m_month; }
    // Day keys ("YYYY-MM-DD") of the month with at least one entry.
    QSet<QString> datesWithEntries() const;
    bool hasEntries(const QString& dayKey) const { return m_entriesPerDay.value(dayKey) > 0; }
    // A read of the whole month is under way.
    bool loading() const { return m_loading; }
    // No read at all is under way (tests, benchmarks).
    bool idle() const { return m_running == 0; }

Q_SIGNALS:
    void changed();

private:
    void reload();
    QCoro::Task<void> readMonth(quint64 generation);
    QCoro::Task<void> readEntries(QStringList ids, quint64 generation);
    void place(const QString& id, const QString& day);
    void forget(const QString& id);

    store::LocalDb& m_localDb;
    shell::AppStore& m_app;
    CalendarMonth m_month;
    QHash<QString, QString> m_dayOfEntry;
    QHash<QString, int> m_entriesPerDay;
    quint64 m_generation = 0;
    int m_running = 0;
    bool m_loading = false;
};

} // namespace penlet::journal
