/*
 * Builds the native export's per-entry Markdown file, that is its archive path and its front
 * matter followed by the text. It also derives file-name slugs, quotes front-matter values, makes
 * paths unique within one export and names the archive.
 */
#include "core/transfer/EntrySerializer.h"

#include "core/entries/EntryDates.h"
#include "core/entries/TextTrim.h"
#include "core/markdown/Level1Heading.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

constexpr qsizetype SLUG_LENGTH = 60;

// NFKD (combining marks kept), path-hostile characters and blank runs to "-", "-" runs collapsed,
// one leading and one trailing "-" removed, cut to 60 characters.
QString cleanForSlug(const QString& text)
{
    // Traced: "Café: Notes/2024" becomes "Café- Notes-2024" after the hostile pass, then
    // "Café--Notes-2024" after the blank pass, then "Café-Notes-2024" after the dash pass.
    static const QRegularExpression hostile(u"[\\\\/:*?\"<>|]+"_s);
    static const QRegularExpression blanks(u"[%1]+"_s.arg(entries::blankClass()));
    static const QRegularExpression dashes(u"-+"_s);
    QString cleaned = text.normalized(QString::NormalizationForm_KD);
    cleaned.replace(hostile, u"-"_s);
    cleaned.replace(blanks, u"-"_s);
    cleaned.replace(dashes, u"-"_s);
    // After collapsing, at most one dash can sit at each end.
    if (cleaned.startsWith(u'-'))
        cleaned.remove(0, 1);
    if (cleaned.endsWith(u'-'))
        cleaned.chop(1);
    // The cut comes after trimming, so a slug can still end in "-" when the 60th character is a
    // dash.
    return cleaned.left(SLUG_LENGTH);
}

QString trimEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && entries::isBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

QString buildSlug(const QString& text)
{
    // A heading that cleans down to nothing falls through to the first line.
    if (const auto heading = markdown::firstLevel1Heading(text)) {
        if (const QString slug = cleanForSlug(*heading); !slug.isEmpty())
            return slug.toLower();
    }
    if (const QString slug = cleanForSlug(entries::trimBlank(text.section(u'\n', 0, 0))); !slug.isEmpty())
        return slug.toLower();
    return u"untitled"_s;
}

QString quoteIfNeeded(const QString& value)
{
    // "work/ideas" stays bare; my tag becomes "my tag" in quotes, and a"b becomes "a\"b".
    static const QRegularExpression bare(u"^[A-Za-z0-9_/.-]+$"_s);
    if (bare.match(value).hasMatch())
        return value;
    QString escaped = value;
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
    return u'"' + escaped + u'"';
}

SerializedEntry serializeEntry(const store::EntryRecord& entry, const QString& text, const QStringList& tags)
{
    // The first 8 characters of the id once its dashes are removed.
    const QString id8 = QString(entry.id).remove(u'-').left(8);
    const bool dated = entry.date && !entry.date->isEmpty();
    QString path;
    // A dated journal entry goes under its UTC date, as journal/2024/01/2024-01-15-<id8>.md, and
    // an unparsable date goes under journal/unknown. Any other entry, including an undated
    // journal, goes under notes/.
    if (entry.entryType == store::ENTRY_TYPE_JOURNAL && dated) {
        if (const auto when = entries::parseEntryDate(*entry.date)) {
            const QDate day = when->toUTC().date();
            const QString year = QString::number(day.year()).rightJustified(4, u'0');
            path = u"journal/"_s + year + u'/' + twoDigits(day.month()) + u'/' + year + u'-' +
                   twoDigits(day.month()) + u'-' + twoDigits(day.day()) + u'-' + id8 + u".md"_s;
        } else {
            path = u"journal/unknown/"_s + id8 + u'-' + buildSlug(text) + u".md"_s;
        }
    } else {
        path = u"notes/"_s + id8 + u'-' + buildSlug(text) + u".md"_s;
    }

    // The id, type and timestamps are written unquoted; only the icon and the tags pass through
    // quoteIfNeeded.
    QString content = u"---\npenlet_id: "_s + entry.id + u"\npenlet_type: "_s + entry.entryType + u'\n';
    if (dated)
        content += u"penlet_date: "_s + *entry.date + u'\n';
    content +=
        u"penlet_created_at: "_s + entry.createdAt + u"\npenlet_updated_at: "_s + entry.updatedAt + u'\n';
    if (entry.icon && !entry.icon->isEmpty())
        content += u"penlet_icon: "_s + quoteIfNeeded(*entry.icon) + u'\n';
    if (!tags.isEmpty()) {
        QStringList quoted;
        for (const QString& tag : tags)
            quoted << quoteIfNeeded(tag);
        content += u"penlet_tags: ["_s + quoted.join(u", "_s) + u"]\n"_s;
    }
    // Trailing blanks are trimmed and exactly one LF is appended.
    content += u"---\n"_s + trimEnd(text) + u'\n';
    return SerializedEntry{path, content};
}

QString uniquePath(const QString& path, QSet<QString>& used)
{
    QString candidate = path;
    // If "notes/ab-x.md" is taken, the candidates are "notes/ab-x-2.md", then "-3", and so on; the
    // counter starts at 2 on every call.
    const QString stem = path.endsWith(u".md"_s) ? path.chopped(3) : path;
    for (int n = 2; used.contains(candidate); ++n)
        candidate = stem + u'-' + QString::number(n) + u".md"_s;
    // The answer is recorded even when unchanged, so a later duplicate gets a suffix.
    used.insert(candidate);
    return candidate;
}

QString defaultExportName(QDate localDay)
{
    // Unlike the entry paths, the year here is not padded to four digits.
    return u"penlet-export-"_s + QString::number(localDay.year()) + u'-' + twoDigits(localDay.month()) +
           u'-' + twoDigits(localDay.day()) + u".zip"_s;
}

} // namespace penlet::transfer
