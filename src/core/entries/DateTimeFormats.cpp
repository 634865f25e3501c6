/*
 * Renders an entry's date and time as English text in one of nine named formats, whatever the
 * system locale. FORMATS pairs each id with a label and a function. findFormat looks an id up by
 * linear scan, and formatEntryDateTime converts the value to local time and calls the matching
 * function. DATE_TIME_FORMAT_OPTIONS lists every format with its label and a sample. The helpers
 * read wall-clock fields straight from QDate and QTime, so no locale setting changes the result.
 */
#include "core/entries/DateTimeFormats.h"

#include "core/entries/EnglishNames.h"
#include "core/entries/EntryDates.h"

#include <array>

using namespace Qt::StringLiterals;

namespace penlet::entries {
namespace {

// A middle dot between spaces; only the verbose forms and the compact 12-hour form join date and
// time with it.
constexpr QStringView SEPARATOR = u" \u00B7 ";

QString twoDigits(int n)
{
    // Zero-padded to width two: 7 gives "07"; a value of 100 or more keeps all its digits.
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

QString time12(QTime t)
{
    // Maps 0 to 12 and 13..23 to 1..11: 00:05 reads "12:05 AM", 12:00 reads "12:00 PM" and 23:30
    // reads "11:30 PM".
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QString::number(hour) + u':' + twoDigits(t.minute()) + (t.hour() < 12 ? u" AM"_s : u" PM"_s);
}

QString time24(QTime t)
{
    return twoDigits(t.hour()) + u':' + twoDigits(t.minute());
}

// "Tuesday, May 14, 2024"
QString verboseDate(QDate d)
{
    return english::weekdayName(d.dayOfWeek()) + u", "_s + english::monthName(d.month()) + u' ' +
           QString::number(d.day()) + u", "_s + QString::number(d.year());
}

// "14th May 2024"
QString verbalDate(QDate d)
{
    return ordinalDay(d.day()) + u' ' + english::monthName(d.month()) + u' ' + QString::number(d.year());
}

QString verbose12h(const QDateTime& v)
{
    return verboseDate(v.date()) + SEPARATOR + time12(v.time());
}
QString verbose24h(const QDateTime& v)
{
    return verboseDate(v.date()) + SEPARATOR + time24(v.time());
}
QString compact12h(const QDateTime& v)
{
    const QDate d = v.date();
    return english::shortMonthName(d.month()) + u' ' + QString::number(d.day()) + u", "_s +
           QString::number(d.year()) + SEPARATOR + time12(v.time());
}
QString compact24h(const QDateTime& v)
{
    const QDate d = v.date();
    return QString::number(d.day()) + u' ' + english::shortMonthName(d.month()) + u' ' +
           QString::number(d.year()) + u", "_s + time24(v.time());
}
QString usSlash12h(const QDateTime& v)
{
    const QDate d = v.date();
    return QString::number(d.month()) + u'/' + QString::number(d.day()) + u'/' + QString::number(d.year()) +
           u", "_s + time12(v.time());
}
QString euSlash24h(const QDateTime& v)
{
    const QDate d = v.date();
    return twoDigits(d.day()) + u'/' + twoDigits(d.month()) + u'/' + QString::number(d.year()) + u", "_s +
           time24(v.time());
}
QString iso(const QDateTime& v)
{
    const QDate d = v.date();
    return QString::number(d.year()) + u'-' + twoDigits(d.month()) + u'-' + twoDigits(d.day()) + u' ' +
           time24(v.time());
}
QString verbal12h(const QDateTime& v)
{
    return time12(v.time()) + u", "_s + verbalDate(v.date());
}
QString verbal24h(const QDateTime& v)
{
    return time24(v.time()) + u", "_s + verbalDate(v.date());
}

struct Format
{
    QStringView id;
    QStringView label;
    QString (*format)(const QDateTime&);
};

// Array order is the display order of the options; ids must be distinct, since findFormat returns
// the first match.
constexpr std::array<Format, 9> FORMATS = {{
    {u"verbose-12h", u"Verbose \u00B7 12-hour", verbose12h},
    {u"verbose-24h", u"Verbose \u00B7 24-hour", verbose24h},
    {u"compact-12h", u"Compact \u00B7 12-hour", compact12h},
    {u"compact-24h", u"Compact \u00B7 24-hour", compact24h},
    {u"us-slash-12h", u"US slash \u00B7 12-hour", usSlash12h},
    {u"eu-slash-24h", u"EU slash \u00B7 24-hour", euSlash24h},
    {u"iso", u"ISO", iso},
    {u"verbal-12h", u"Verbal \u00B7 12-hour", verbal12h},
    {u"verbal-24h", u"Verbal \u00B7 24-hour", verbal24h},
}};

const Format* findFormat(QStringView id)
{
    for (const Format& f : FORMATS) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

QList<DateTimeFormatOption> buildOptions()
{
    // Built from local wall-clock fields, so the sample reads the same in every time zone.
    const QDateTime sample(QDate(2024, 5, 14), QTime(23, 30), Qt::LocalTime);
    QList<DateTimeFormatOption> options;
    for (const Format& f : FORMATS)
        options.append({f.id.toString(), f.label.toString(), f.format(sample)});
    return options;
}

} // namespace

const QList<DateTimeFormatOption> DATE_TIME_FORMAT_OPTIONS = buildOptions();

bool isDateTimeFormatId(QStringView formatId)
{
    return findFormat(formatId) != nullptr;
}

QString ordinalDay(int day)
{
    // Days ending in 11, 12 or 13 take "th"; otherwise the last digit picks the suffix: 21 gives
    // "21st", 22 gives "22nd" and 14 gives "14th".
    const int lastTwo = day % 100;
    QStringView suffix = u"th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (day % 10) {
        case 1:
            suffix = u"st";
            break;
        case 2:
            suffix = u"nd";
            break;
        case 3:
            suffix = u"rd";
            break;
        default:
            break;
        }
    }
    return QString::number(day) + suffix;
}

QString formatEntryDateTime(const QDateTime& value, QStringView formatId)
{
    // This check comes before the id lookup, so an invalid value gives "No date" even for an
    // unknown format id.
    if (!value.isValid())
        return u"No date"_s;
    const Format* f = findFormat(formatId);
    // Fields are read after conversion to local time, so a value of 23:30 UTC shows as the next
    // day in a zone ahead of UTC.
    return f ? f->format(value.toLocalTime()) : QString();
}

QString formatEntryDateTime(const QString& value, QStringView formatId)
{
    const std::optional<QDateTime> instant = parseEntryDate(value);
    // A text the parser cannot read gives "No date" without the format id being looked at.
    return instant ? formatEntryDateTime(*instant, formatId) : u"No date"_s;
}

} // namespace penlet::entries
