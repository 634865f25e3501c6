/*
 * Builds the texts a list row or card shows for an entry: length-limited titles and subtitles with
 * an "Untitled" fallback, the accessible label and the weekday-and-day badge.
 */
#include "core/entries/EntryDisplay.h"

#include "core/entries/EnglishNames.h"
#include "core/entries/EntryDates.h"

using namespace Qt::StringLiterals;

namespace penlet::entries {

QString truncateForDisplay(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    // With limit 3, "ab" followed by an emoji and "c" would be cut between the emoji's two units,
    // so cut drops to 2 and the result is "ab...".
    qsizetype cut = limit;
    // Half an emoji would show as a replacement box.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + u"..."_s;
}

QString displayTitle(const QString& title, int limit)
{
    return title.isEmpty() ? UNTITLED_LABEL.toString() : truncateForDisplay(title, limit);
}

QString displaySubtitle(const QString& subtitle, int limit)
{
    return truncateForDisplay(subtitle, limit);
}

QString entryAccessibleLabel(const QString& shownTitle, const QString& shownSubtitle)
{
    return shownSubtitle.isEmpty() ? shownTitle : shownTitle + u". "_s + shownSubtitle;
}

DayBadge entryDayBadge(const QString& date)
{
    const std::optional<QDateTime> instant = parseEntryDate(date);
    if (!instant)
        return {u"-"_s, u"-"_s};
    // This is the local calendar day, since parseEntryDate returns local time.
    const QDate day = instant->date();
    return {english::shortWeekdayCaps(day.dayOfWeek()).toString(), QString::number(day.day())};
}

} // namespace penlet::entries
