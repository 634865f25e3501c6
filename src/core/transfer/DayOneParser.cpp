/*
 * Reads one Day One JSON export member into journal import items. Each entry with non-blank text
 * becomes one item with a title, slugged tags and its creation date when present. Invalid JSON or
 * a missing "entries" array fails the whole member, while unusable entries inside it are skipped
 * one by one.
 */
#include "core/entries/EnglishNames.h"
#include "core/entries/TextTrim.h"
#include "core/transfer/BoundedJson.h"
#include "core/transfer/Parsers.h"
#include "core/transfer/TextHelpers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

// "Mon Jan 15 2024": the local calendar day of the entry's creation time.
QString localDayTitle(const QString& creationDate)
{
    // An unparsable date gives the literal "Invalid Date". The day is taken in local time, so a
    // late UTC time can fall on the next or previous local day.
    const QDateTime time = QDateTime::fromString(creationDate, Qt::ISODateWithMs);
    if (!time.isValid())
        return u"Invalid Date"_s;
    const QDate day = time.toLocalTime().date();
    return entries::english::weekdayName(day.dayOfWeek()).left(3).toString() + u' ' +
           entries::english::shortMonthName(day.month()).toString() + u' ' +
           QString::number(day.day()).rightJustified(2, u'0') + u' ' + QString::number(day.year());
}

} // namespace

ParseOutcome parseDayOneJson(const ArchiveMember& member)
{
    const auto document = parseBoundedJson(decodeUtf8(member.data).toUtf8());
    if (!document)
        return ParseOutcome::failed(SkipReason::UnknownJsonFormat, u"dayone_invalid_json"_s);
    const QJsonValue list = document->object().value(u"entries"_s);
    if (!list.isArray())
        return ParseOutcome::failed(SkipReason::UnknownJsonFormat, u"dayone_no_entries"_s);

    ParseOutcome outcome;
    for (const QJsonValue& value : list.toArray()) {
        // Values that are not objects become empty objects and are then skipped for lacking text.
        const QJsonObject entry = value.toObject();
        const QJsonValue textValue = entry.value(u"text"_s);
        if (!textValue.isString() || entries::trimBlank(textValue.toString()).isEmpty())
            continue;
        const QString text = entries::trimBlank(textValue.toString());
        const QJsonValue created = entry.value(u"creationDate"_s);

        // The title is the first line with its leading '#' run removed: "## Trip" becomes "Trip".
        QString firstLine = text.section(u'\n', 0, 0);
        qsizetype hashes = 0;
        while (hashes < firstLine.size() && firstLine.at(hashes) == u'#')
            ++hashes;
        QString title = entries::trimBlank(QStringView(firstLine).mid(hashes));
        // A first line made only of hashes or blanks falls back to the day title, or to a fixed
        // title when there is no creation date.
        if (title.isEmpty())
            title = created.isString() ? localDayTitle(created.toString()) : u"Day One entry"_s;

        QStringList tags;
        for (const QJsonValue& tag : entry.value(u"tags"_s).toArray()) {
            // Tags whose slug comes out empty are dropped.
            if (const QString slug = slugifyTag(tag.toString()); tag.isString() && !slug.isEmpty())
                tags << slug;
        }
        // The creation date is passed on unchanged as a string, and is nothing when missing or not
        // a string.
        outcome.items << ImportItem{u"journal"_s, ensureH1(text, title), tags,
                                    created.isString() ? std::optional(created.toString()) : std::nullopt};
    }
    return outcome;
}

} // namespace penlet::transfer
