#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

// The date-and-time formats the user picks from. All parts are local time and English whatever
// the locale.
namespace penlet::entries {

inline constexpr QStringView DEFAULT_DATE_TIME_FORMAT = u"verbose-12h";

struct DateTimeFormatOption
{
    QString id;
    QString label;
    QString sample; // the format applied to Tuesday 14 May 2024, 23:30 local time
};

// The nine formats in display order. Only read it after main() has started: it is built during
// static initialisation of this library.
extern const QList<DateTimeFormatOption> DATE_TIME_FORMAT_OPTIONS;

bool isDateTimeFormatId(QStringView formatId);

// "No date" for an absent (null or empty), unreadable or invalid value; otherwise the value in
// the format, or empty text for an unknown format id.
QString formatEntryDateTime(const QString& value, QStringView formatId);
QString formatEntryDateTime(const QDateTime& value, QStringView formatId);

// The English ordinal of a day of the month: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st ...
QString ordinalDay(int day);

} // namespace penlet::entries
