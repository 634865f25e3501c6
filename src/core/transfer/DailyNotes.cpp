/*
 * Picks archive members whose path ends in a date-named text file and maps each full path to a
 * timestamp at noon UTC of that date.
 */
#include "core/transfer/DailyNotes.h"

#include "core/common/Clock.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace penlet::transfer {

QHash<QString, QString> detectDailyNotes(const QList<ArchiveMember>& members)
{
    static const QRegularExpression pattern(
        u"^(?:.*/)?([0-9]{4})-([0-9]{2})-([0-9]{2})\\.(?:md|markdown|txt)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> dates;
    for (const ArchiveMember& member : members) {
        const auto match = pattern.match(member.path);
        if (!match.hasMatch())
            continue;
        const int year = match.captured(1).toInt();
        const int month = match.captured(2).toInt();
        const int day = match.captured(3).toInt();
        // Only the ranges are checked; any four-digit year is accepted.
        if (month < 1 || month > 12 || day < 1 || day > 31)
            continue;
        // Building from day 1 and adding days makes overflow roll over: 2023-02-30 is 1 February
        // plus 29 days, which is 2 March.
        const QDate date = QDate(year, month, 1).addDays(day - 1);
        // Keys are the full member paths, so the same file name in two folders gives two entries.
        dates.insert(member.path, toIsoTimestamp(QDateTime(date, QTime(12, 0), Qt::UTC)));
    }
    return dates;
}

} // namespace penlet::transfer
