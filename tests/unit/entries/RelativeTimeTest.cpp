/*
 * Tests relativeTimeLabel, which turns the age of a time against a given "now" into a short label
 * and accepts a QDateTime or a stored timestamp string. From the cases: under a minute or in the
 * future gives "Just now", then whole minutes, whole hours, "Yesterday" from one up to two days,
 * whole days up to six, and from seven days the month and day.
 */
#include "core/entries/RelativeTime.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace penlet::entries;

namespace {

// Local midday, so that whole days back land on a plain local date in any zone.
const QDateTime NOW(QDate(2024, 5, 20), QTime(12, 0), Qt::LocalTime);

TEST(RelativeTime, LabelsByAge)
{
    constexpr qint64 minute = 60;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    // Ages are rounded down: 90 s gives "1m ago" and 3 h 59 min gives "3h ago". Seven days before
    // 20 May is "May 13"; 400 days back falls on 16 April 2023, and the label carries no year.
    const struct
    {
        qint64 secondsAgo;
        QString label;
    } cases[] = {
        {0, u"Just now"_s},          {59, u"Just now"_s},
        {-30, u"Just now"_s},        {-3 * day, u"Just now"_s},
        {60, u"1m ago"_s},           {90, u"1m ago"_s},
        {5 * minute, u"5m ago"_s},   {hour - 1, u"59m ago"_s},
        {hour, u"1h ago"_s},         {3 * hour + 59 * minute, u"3h ago"_s},
        {day - 1, u"23h ago"_s},     {day, u"Yesterday"_s},
        {30 * hour, u"Yesterday"_s}, {2 * day - 1, u"Yesterday"_s},
        {2 * day, u"2d ago"_s},      {4 * day, u"4d ago"_s},
        {7 * day - 1, u"6d ago"_s},  {7 * day, u"May 13"_s},
        {8 * day, u"May 12"_s},      {400 * day, u"Apr 16"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        // Subtracting secondsAgo means the negative cases lie in the future, and those show "Just
        // now" however far ahead they are.
        EXPECT_EQ(relativeTimeLabel(NOW.addSecs(-c.secondsAgo), NOW), c.label);
    }
}

TEST(RelativeTime, ReadsStoredTimestamps)
{
    const QDateTime now(QDate(2024, 5, 20), QTime(12, 0), Qt::UTC);
    // 20:55 at +09:00 is 11:55Z, five minutes before noon UTC; 06:00Z on the 19th is 30 hours
    // back, so "Yesterday".
    EXPECT_EQ(relativeTimeLabel(u"2024-05-20T11:55:00.000Z"_s, now), u"5m ago"_s);
    EXPECT_EQ(relativeTimeLabel(u"2024-05-20T20:55:00.000+09:00"_s, now), u"5m ago"_s);
    EXPECT_EQ(relativeTimeLabel(u"2024-05-19T06:00:00.000Z"_s, now), u"Yesterday"_s);
    EXPECT_EQ(relativeTimeLabel(u"2024-05-21T00:00:00.000Z"_s, now), u"Just now"_s);
}

TEST(RelativeTime, UnreadableTimeHasNoLabel)
{
    // An unreadable or invalid time gives an empty label, not "Just now".
    EXPECT_TRUE(relativeTimeLabel(u"garbage"_s, NOW).isEmpty());
    EXPECT_TRUE(relativeTimeLabel(QString(), NOW).isEmpty());
    EXPECT_TRUE(relativeTimeLabel(QDateTime(), NOW).isEmpty());
}

} // namespace
