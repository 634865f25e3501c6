#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The date dialog's working value and what its controls do to it. The value is a local date and
// time; every change keeps the wall-clock fields the control does not touch.
namespace penlet::journal {

// The entry's date as the dialog starts from it, or `now` when it cannot be read.
QDateTime startingValue(const QString& entryDate, const QDateTime& now);

// 1 to 12 (hour 0 and 12 are both 12).
int hour12(const QDateTime& value);
bool isAfternoon(const QDateTime& value);
// "09:05": the 12-hour hour and the minutes, two digits each.
QString timeButtonText(const QDateTime& value);
// The minute the list marks: the minutes rounded to the nearest multiple of 5, 60 read as 00.
int markedMinute(const QDateTime& value);

// The same time of day (down to the millisecond) on another day.
QDateTime withDay(const QDateTime& value, QDate day);
// An hour from the list (1 to 12) within the half of the day already shown: 12 is 0 in the
// morning and 12 in the afternoon.
QDateTime withHour12(const QDateTime& value, int hour);
QDateTime withMinute(const QDateTime& value, int minute);
// Moves the value by twelve hours into the other half; the half already shown changes nothing.
QDateTime withHalf(const QDateTime& value, bool afternoon);

// What "Save" hands over: the instant in UTC, ISO 8601 with milliseconds and "Z".
QString toSavedDate(const QDateTime& value);

} // namespace penlet::journal
