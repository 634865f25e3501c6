/*
 * Turns an entry's date into the dialog's local working value and applies each control to it,
 * rebuilding the value in local time with the fields the control does not touch kept.
 */
#include "core/journal/PickerTime.h"

#include "core/common/Clock.h"
#include "core/entries/EntryDates.h"

#include <QTime>

namespace penlet::journal {

namespace {

// Wall-clock fields replaced in local time; a time a DST gap skips moves forward as Qt resolves it.
QDateTime withTime(const QDateTime& value, int hour, int minute)
{
    const QTime t = value.time();
    return QDateTime(value.date(), QTime(hour, minute, t.second(), t.msec()), Qt::LocalTime);
}

} // namespace

QDateTime startingValue(const QString& entryDate, const QDateTime& now)
{
    const auto parsed = entries::parseEntryDate(entryDate);
    return (parsed ? *parsed : now).toLocalTime();
}

int hour12(const QDateTime& value)
{
    const int h = value.time().hour() % 12;
    return h == 0 ? 12 : h;
}

bool isAfternoon(const QDateTime& value)
{
    return value.time().hour() >= 12;
}

QString timeButtonText(const QDateTime& value)
{
    return QStringLiteral("%1:%2")
        .arg(hour12(value), 2, 10, QLatin1Char('0'))
        .arg(value.time().minute(), 2, 10, QLatin1Char('0'));
}

int markedMinute(const QDateTime& value)
{
    const int minute = value.time().minute();
    // Adding 2 before cutting down to a multiple of 5 rounds to the nearest: 57 gives 59 / 5 * 5 =
    // 55, and 58 gives 60, read as 00.
    return ((minute + 2) / 5 * 5) % 60;
}

QDateTime withDay(const QDateTime& value, QDate day)
{
    return QDateTime(day, value.time(), Qt::LocalTime);
}

QDateTime withHour12(const QDateTime& value, int hour)
{
    // Taking hour % 12 maps 12 to 0, so 12 becomes hour 12 in the afternoon half and hour 0 in the
    // morning half.
    const int base = hour % 12;
    return withTime(value, isAfternoon(value) ? base + 12 : base, value.time().minute());
}

QDateTime withMinute(const QDateTime& value, int minute)
{
    return withTime(value, value.time().hour(), minute);
}

QDateTime withHalf(const QDateTime& value, bool afternoon)
{
    if (afternoon == isAfternoon(value))
        return value;
    // Only a real change reaches here, so an afternoon hour is at least 12 and a morning one at
    // most 11, which keeps the result within 0 to 23.
    const int hour = value.time().hour();
    return withTime(value, afternoon ? hour + 12 : hour - 12, value.time().minute());
}

QString toSavedDate(const QDateTime& value)
{
    return toIsoTimestamp(value);
}

} // namespace penlet::journal
