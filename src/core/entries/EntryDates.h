#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Reading entry dates. An entry's date is either a date-only "YYYY-MM-DD" (local midnight of that
// day) or an ISO 8601 date-time; the day it stands for is always its *local* calendar day, never
// the first ten characters of the text. A null or empty text stands for an absent date.
namespace penlet::entries {

// The instant, as a local-time QDateTime; nothing when absent or unreadable (including impossible
// days such as 2024-02-30). A date-time without "Z" or an offset is local time.
std::optional<QDateTime> parseEntryDate(const QString& value);

// "YYYY-MM-DD" of a calendar day.
QString dateKey(QDate day);

// The local calendar day of the date, as "YYYY-MM-DD"; nothing when it cannot be read.
std::optional<QString> toLocalDateKey(const QString& value);

inline constexpr QStringView UNDATED_MONTH_LABEL = u"Undated";

// "May 2024" (English month name, local time), or "Undated" when the date cannot be read.
QString monthGroupLabel(const QString& value);

template <typename Entry> struct MonthGroup
{
    QString month;
    QList<Entry> entries;
};

// Groups consecutive entries (in the given order) by monthGroupLabel of dateOf(entry), which
// returns the entry's date text. A month that returns after another opens a new group: groups
// are never merged, so the display order is kept.
template <typename Entry, typename DateOf>
QList<MonthGroup<Entry>> groupEntriesByMonth(const QList<Entry>& entries, DateOf dateOf)
{
    QList<MonthGroup<Entry>> groups;
    for (const Entry& entry : entries) {
        QString label = monthGroupLabel(dateOf(entry));
        if (groups.isEmpty() || groups.last().month != label)
            groups.append(MonthGroup<Entry>{std::move(label), {}});
        groups.last().entries.append(entry);
    }
    return groups;
}

} // namespace penlet::entries
