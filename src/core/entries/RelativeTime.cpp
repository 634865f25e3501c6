#include "core/entries/RelativeTime.h"

#include "core/entries/EnglishNames.h"
#include "core/entries/EntryDates.h"

using namespace Qt::StringLiterals;

namespace penlet::entries {

QString relativeTimeLabel(const QDateTime& updatedAt, const QDateTime& now)
{
    // An unreadable time has no age; showing a made-up one would be worse than nothing.
    if (!updatedAt.isValid() || !now.isValid())
        return {};

    // Whole minutes, fractions dropped; anything in the future counts as "now" (clock skew
    // between devices makes that common).
    const qint64 minutes = updatedAt.msecsTo(now) / 60000;
    if (minutes < 1)
        return u"Just now"_s;
    if (minutes < 60)
        return QString::number(minutes) + u"m ago"_s;
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + u"h ago"_s;
    const qint64 days = hours / 24;
    if (days == 1)
        return u"Yesterday"_s;
    if (days < 7)
        return QString::number(days) + u"d ago"_s;
    const QDate day = updatedAt.toLocalTime().date();
    return english::shortMonthName(day.month()) + u' ' + QString::number(day.day());
}

QString relativeTimeLabel(const QString& updatedAt, const QDateTime& now)
{
    const std::optional<QDateTime> instant = parseEntryDate(updatedAt);
    return instant ? relativeTimeLabel(*instant, now) : QString();
}

} // namespace penlet::entries
