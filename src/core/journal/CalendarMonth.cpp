/*
 * Steps and labels months and lays out the two month grids, each starting its first row on the
 * Monday on or before the 1st.
 */
#include "core/journal/CalendarMonth.h"

#include "core/entries/EnglishNames.h"

namespace penlet::journal {

CalendarMonth CalendarMonth::stepped(int months) const
{
    // Counts months from year 0. For example, March 2025 stepped by -3 gives 24300 + 2 - 3 =
    // 24299, which is year 2024, month 11 (December).
    const int index = year * 12 + month + months;
    // Floor division keeps a negative remainder from landing in the wrong year.
    const int y = index >= 0 ? index / 12 : -((-index + 11) / 12);
    return {y, index - y * 12};
}

QString CalendarMonth::label() const
{
    return entries::english::monthName(month + 1).toString() + QLatin1Char(' ') + QString::number(year);
}

QList<QDate> calendarCells(CalendarMonth month)
{
    const QDate first = month.firstDay();
    const int lead = first.dayOfWeek() - 1; // Monday = 0
    const int days = first.daysInMonth();
    // Rounds up to whole weeks: a 31-day month whose 1st is a Sunday has lead 6, so (6 + 31 + 6) /
    // 7 = 6 rows.
    const int rows = (lead + days + 6) / 7;
    QList<QDate> cells(rows * 7);
    for (int day = 0; day < days; ++day)
        cells[lead + day] = first.addDays(day);
    return cells;
}

QList<QDate> pickerCells(CalendarMonth month)
{
    const QDate first = month.firstDay();
    const QDate start = first.addDays(-(first.dayOfWeek() - 1));
    QList<QDate> cells;
    cells.reserve(PICKER_CELLS);
    for (int i = 0; i < PICKER_CELLS; ++i)
        cells.append(start.addDays(i));
    return cells;
}

} // namespace penlet::journal
