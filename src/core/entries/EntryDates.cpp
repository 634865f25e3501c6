#include "core/entries/EntryDates.h"

#include "core/entries/EnglishNames.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace penlet::entries {
namespace {

constexpr qsizetype DATE_ONLY_LENGTH = 10;

std::optional<QDateTime> parseDateOnly(const QString& value)
{
    static const QRegularExpression dateOnly(uR"(^(\d{4})-(\d{2})-(\d{2})$)"_s);
    const QRegularExpressionMatch m = dateOnly.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    const QDateTime midnight = day.startOfDay(Qt::LocalTime);
    if (!midnight.isValid())
        return std::nullopt;
    return midnight;
}

// Milliseconds from an ISO fraction of any length ("5" = 500 ms, "123456" = 123 ms).
int fractionToMsecs(const QString& fraction)
{
    if (fraction.isEmpty())
        return 0;
    return QString(fraction.left(3)).leftJustified(3, u'0').toInt();
}

// Wall-clock time in the local zone. A time skipped by a daylight-saving change (02:30 on a
// spring-forward night) does not exist; Qt calls it invalid, but it is still a readable date, so
// it is read with the offset in force before the change, landing as far past the gap (03:30).
QDateTime localDateTime(QDate day, QTime time)
{
    const QDateTime local(day, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    const int offsetBefore = QDateTime(day.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
    return QDateTime(day, time, Qt::UTC).addSecs(-offsetBefore).toLocalTime();
}

std::optional<QDateTime> parseDateTime(const QString& value)
{
    // Date, "T" (or a space, as many tools write it), hours and minutes, optional seconds and
    // fraction, optional "Z" or offset (+HH:MM, +HHMM or +HH).
    static const QRegularExpression iso(
        uR"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(Z|([+-])(\d{2})(?::?(\d{2}))?)?$)"_s);
    const QRegularExpressionMatch m = iso.match(value);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     fractionToMsecs(m.captured(7)));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;

    QDateTime result;
    if (m.captured(8).isEmpty()) {
        result = localDateTime(day, time);
    } else if (m.captured(8) == u"Z") {
        result = QDateTime(day, time, Qt::UTC).toLocalTime();
    } else {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = m.captured(9) == u"-" ? -1 : 1;
        result = QDateTime(day, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60)).toLocalTime();
    }
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<QDateTime> parseEntryDate(const QString& value)
{
    if (value.isEmpty())
        return std::nullopt;
    if (value.size() == DATE_ONLY_LENGTH && !value.contains(u'T'))
        return parseDateOnly(value);
    return parseDateTime(value);
}

QString dateKey(QDate day)
{
    return u"%1-%2-%3"_s.arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QString> toLocalDateKey(const QString& value)
{
    const std::optional<QDateTime> instant = parseEntryDate(value);
    if (!instant)
        return std::nullopt;
    return dateKey(instant->date());
}

QString monthGroupLabel(const QString& value)
{
    const std::optional<QDateTime> instant = parseEntryDate(value);
    if (!instant)
        return UNDATED_MONTH_LABEL.toString();
    const QDate day = instant->date();
    return english::monthName(day.month()) + u' ' + QString::number(day.year());
}

} // namespace penlet::entries
