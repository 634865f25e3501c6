#pragma once

#include <QStringView>

#include <array>

// Fixed English names: display texts for dates are English whatever the user's locale, so
// neither QLocale::system() nor the C library's locale may supply them.
namespace penlet::entries::english {

inline constexpr std::array<QStringView, 12> MONTHS = {u"January",   u"February", u"March",    u"April",
                                                       u"May",       u"June",     u"July",     u"August",
                                                       u"September", u"October",  u"November", u"December"};

inline constexpr std::array<QStringView, 12> SHORT_MONTHS = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Indexed by QDate::dayOfWeek() - 1 (Monday first).
inline constexpr std::array<QStringView, 7> WEEKDAYS = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                                        u"Friday", u"Saturday", u"Sunday"};

inline constexpr std::array<QStringView, 7> SHORT_WEEKDAYS_CAPS = {u"MON", u"TUE", u"WED", u"THU",
                                                                   u"FRI", u"SAT", u"SUN"};

// month 1..12, dayOfWeek 1..7 as QDate gives them; callers pass values from a valid QDate.
constexpr QStringView monthName(int month)
{
    return MONTHS.at(static_cast<std::size_t>(month - 1));
}
constexpr QStringView shortMonthName(int month)
{
    return SHORT_MONTHS.at(static_cast<std::size_t>(month - 1));
}
constexpr QStringView weekdayName(int dayOfWeek)
{
    return WEEKDAYS.at(static_cast<std::size_t>(dayOfWeek - 1));
}
constexpr QStringView shortWeekdayCaps(int dayOfWeek)
{
    return SHORT_WEEKDAYS_CAPS.at(static_cast<std::size_t>(dayOfWeek - 1));
}

} // namespace penlet::entries::english
