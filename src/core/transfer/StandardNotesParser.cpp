/*
 * Turns a Standard Notes JSON backup into note items in two passes over "items". The first pass
 * gathers each Tag's slug and the uuids of the Notes it references. The second emits every Note
 * with non-blank text, tagged by those slugs in the order the Tag items appear.
 */
#include "core/entries/TextTrim.h"
#include "core/transfer/BoundedJson.h"
#include "core/transfer/Parsers.h"
#include "core/transfer/TextHelpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace penlet::transfer {

ParseOutcome parseStandardNotesJson(const ArchiveMember& member)
{
    // Decoding and re-encoding drops one leading BOM and replaces invalid UTF-8 before the JSON is
    // parsed.
    const auto document = parseBoundedJson(decodeUtf8(member.data).toUtf8());
    if (!document)
        return ParseOutcome::failed(SkipReason::UnknownJsonFormat, u"sn_invalid_json"_s);
    const QJsonValue itemsValue = document->object().value(u"items"_s);
    if (!itemsValue.isArray())
        return ParseOutcome::failed(SkipReason::UnknownJsonFormat, u"sn_no_items"_s);
    const QJsonArray items = itemsValue.toArray();

    // Tags first, in the order they appear: slug and the notes they reference.
    struct TagRefs
    {
        QString slug;
        QSet<QString> notes;
    };
    QList<TagRefs> tags;
    for (const QJsonValue& value : items) {
        // An element that is not an object reads as an empty object, whose missing content_type
        // skips it.
        const QJsonObject item = value.toObject();
        if (item.value(u"content_type"_s) != u"Tag"_s)
            continue;
        const QJsonObject content = item.value(u"content"_s).toObject();
        const QString slug = slugifyTag(content.value(u"title"_s).toString());
        // A title that slugifies to nothing, such as "!!!", adds no tag.
        if (slug.isEmpty())
            continue;
        TagRefs tag{slug, {}};
        for (const QJsonValue& reference : content.value(u"references"_s).toArray()) {
            const QJsonObject ref = reference.toObject();
            if (ref.value(u"content_type"_s) == u"Note"_s)
                tag.notes.insert(ref.value(u"uuid"_s).toString());
        }
        tags << tag;
    }

    ParseOutcome outcome;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        if (item.value(u"content_type"_s) != u"Note"_s)
            continue;
        const QJsonObject content = item.value(u"content"_s).toObject();
        const QJsonValue text = content.value(u"text"_s);
        if (!text.isString() || entries::trimBlank(text.toString()).isEmpty())
            continue;
        QString title = entries::trimBlank(content.value(u"title"_s).toString());
        // Blank text was skipped above, but a blank title falls back to "Untitled", which ensureH1
        // uses only when the body lacks its own level-1 heading.
        if (title.isEmpty())
            title = u"Untitled"_s;
        const QString uuid = item.value(u"uuid"_s).toString();
        QStringList noteTags;
        for (const TagRefs& tag : tags) {
            if (tag.notes.contains(uuid))
                noteTags << tag.slug;
        }
        // For text "milk" and title "Groceries" the body becomes "# Groceries", a blank line, then
        // "milk".
        outcome.items << ImportItem{u"note"_s, ensureH1(entries::trimBlank(text.toString()), title), noteTags,
                                    std::nullopt};
    }
    return outcome;
}

} // namespace penlet::transfer
