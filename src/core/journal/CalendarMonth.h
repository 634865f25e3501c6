#pragma once

#include <QDate>
#include <QList>
#include <QString>

// The month grids of the journal: the calendar of the list pane and the date dialog's day grid.
// Weeks start on Monday; all days are local calendar days.
namespace penlet::journal {

// A shown month: the year and the month counted from 0 (January) to 11 (December).
struct CalendarMonth
{
    int year = 1970;
    int month = 0;

    static CalendarMonth of(QDate day) { return {day.year(), day.month() - 1}; }
    QDate firstDay() const { return QDate(year, month + 1, 1); }
    QDate lastDay() const { return firstDay().addMonths(1).addDays(-1); }
    // One month back or forward (negative or positive steps), across years.
    CalendarMonth stepped(int months) const;
    // "March 2025", in English whatever the locale.
    QString label() const;

    bool operator==(const CalendarMonth&) const = default;
};

// The calendar's cells, week row by week row: empty (invalid) dates before the 1st and after the
// month's last day, as many rows of seven as the month needs (four to six).
QList<QDate> calendarCells(CalendarMonth month);

// The dialog's fixed 42 cells: the month's days, preceded by the previous month's last days back
// to Monday and followed by the next month's first days.
QList<QDate> pickerCells(CalendarMonth month);

inline constexpr int PICKER_CELLS = 42;

} // namespace penlet::journal
