#include "core/journal/CalendarMonth.h"

#include <gtest/gtest.h>

namespace penlet::journal {
namespace {

TEST(CalendarMonth, CellsStartOnMondayAndUseAsManyRowsAsTheMonthNeeds)
{
    struct Case
    {
        int year, month; // month 0-based
        int firstCell;
        int rows;
    };
    const Case cases[] = {
        {2026, 1, 6, 5}, // February 2026 starts on a Sunday: the seventh cell
        {2026, 5, 0, 5}, // June 2026 starts on a Monday: the first cell
        {2027, 1, 0, 4}, // a 28-day February from a Monday fills four rows exactly
        {2026, 7, 5, 6}, // August 2026: Saturday the 1st, 31 days, six rows
        {2024, 1, 3, 5}, // February of a leap year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month + 1));
        const CalendarMonth month{c.year, c.month};
        const QList<QDate> cells = calendarCells(month);
        ASSERT_EQ(cells.size(), c.rows * 7);
        for (int i = 0; i < c.firstCell; ++i)
            EXPECT_FALSE(cells[i].isValid()) << i;
        EXPECT_EQ(cells[c.firstCell], month.firstDay());
        const int lastCell = c.firstCell + month.firstDay().daysInMonth() - 1;
        EXPECT_EQ(cells[lastCell], month.lastDay());
        for (int i = lastCell + 1; i < cells.size(); ++i)
            EXPECT_FALSE(cells[i].isValid()) << i;
    }
}

TEST(CalendarMonth, PickerShowsFortyTwoDaysFromTheMondayBeforeTheFirst)
{
    const QList<QDate> cells = pickerCells({2026, 1});
    ASSERT_EQ(cells.size(), PICKER_CELLS);
    EXPECT_EQ(cells.first(), QDate(2026, 1, 26));
    EXPECT_EQ(cells[6], QDate(2026, 2, 1));
    EXPECT_EQ(cells.last(), QDate(2026, 3, 8));
    // A month that starts on a Monday shows no day of the month before.
    EXPECT_EQ(pickerCells({2026, 5}).first(), QDate(2026, 6, 1));
}

TEST(CalendarMonth, SteppingWrapsAcrossYears)
{
    struct Case
    {
        CalendarMonth from;
        int steps;
        CalendarMonth to;
    };
    const Case cases[] = {
        {{2025, 0}, -1, {2024, 11}},  {{2024, 11}, 1, {2025, 0}},  {{2025, 5}, 1, {2025, 6}},
        {{2025, 0}, -13, {2023, 11}}, {{2025, 11}, 25, {2028, 0}},
    };
    for (const Case& c : cases) {
        const CalendarMonth got = c.from.stepped(c.steps);
        EXPECT_EQ(got.year, c.to.year) << c.from.year << "/" << c.from.month << " by " << c.steps;
        EXPECT_EQ(got.month, c.to.month) << c.from.year << "/" << c.from.month << " by " << c.steps;
    }
    EXPECT_EQ(CalendarMonth({2025, 2}).label(), QStringLiteral("March 2025"));
    EXPECT_EQ(CalendarMonth::of(QDate(2024, 12, 31)), (CalendarMonth{2024, 11}));
}

} // namespace
} // namespace penlet::journal
