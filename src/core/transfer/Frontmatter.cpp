/*
 * Parses the key-value lines of a Markdown front-matter block into plain values and block lists,
 * then turns the generic title and tag keys into a Frontmatter. stripFrontmatter drives the path:
 * splitFrontmatter finds the block, readFrontmatterFields collects its keys,
 * FrontmatterFields::list reads the tag key in one of its three shapes, and slugifyTags turns
 * those values into slugs.
 */
#include "core/transfer/Frontmatter.h"

#include "core/entries/TextTrim.h"
#include "core/markdown/FrontmatterBlock.h"
#include "core/transfer/TextHelpers.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace penlet::transfer {

QStringList FrontmatterFields::list(const QString& key) const
{
    const auto value = values.constFind(key);
    if (value == values.cend())
        return {};
    // An empty value means the key opened a block list; readFrontmatterFields stores a list for
    // every empty value, possibly an empty one.
    if (value->isEmpty())
        return blockLists.value(key);
    // Flow list example: "[a, 'b', ]" splits into "a", " 'b'" and " "; trimmed and unquoted these
    // become a and b, and the blank part is dropped.
    if (value->startsWith(u'[') && value->endsWith(u']')) {
        QStringList parts;
        for (const QString& part : value->mid(1, value->size() - 2).split(u',')) {
            const QString item = unquote(entries::trimBlank(part));
            if (!item.isEmpty())
                parts << item;
        }
        return parts;
    }
    return {*value};
}

FrontmatterFields readFrontmatterFields(const QStringList& lines)
{
    static const QRegularExpression keyLine(u"^([A-Za-z_][A-Za-z0-9_-]*):(.*)$"_s);
    // An item needs at least one blank before and after the "-", so an unindented "- x" line is
    // not taken as a list item.
    static const QRegularExpression listItem(u"^[%1]+-[%1]+(.*)$"_s.arg(entries::blankClass()));
    FrontmatterFields fields;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto match = keyLine.match(lines.at(i));
        if (!match.hasMatch())
            continue;
        const QString key = match.captured(1).toLower();
        const QString value = entries::trimBlank(match.captured(2));
        fields.values.insert(key, value);
        if (!value.isEmpty())
            continue;
        QStringList items;
        // The inner loop moves i past each item line it takes, so those lines are never read again
        // as keys; it stops at the first line that is not an item.
        while (i + 1 < lines.size()) {
            const auto item = listItem.match(lines.at(i + 1));
            if (!item.hasMatch())
                break;
            const QString text = unquote(entries::trimBlank(item.captured(1)));
            if (!text.isEmpty())
                items << text;
            ++i;
        }
        fields.blockLists.insert(key, items);
    }
    return fields;
}

QStringList slugifyTags(const QStringList& values)
{
    QStringList slugs;
    for (const QString& value : values) {
        // Example: "#Work" is slugified as "Work"; a value whose slug comes out empty adds
        // nothing.
        const QString slug = slugifyTag(value.startsWith(u'#') ? value.mid(1) : value);
        if (!slug.isEmpty())
            slugs << slug;
    }
    return slugs;
}

Frontmatter stripFrontmatter(const QString& text)
{
    const auto block = markdown::splitFrontmatter(text);
    if (!block)
        return Frontmatter{std::nullopt, {}, text};
    const FrontmatterFields fields = readFrontmatterFields(block->lines);
    Frontmatter result;
    result.body = block->body;
    // Quotes around the title are removed; a title that is empty after that is left absent rather
    // than empty.
    if (const auto title = fields.values.constFind(u"title"_s); title != fields.values.cend()) {
        const QString unquoted = unquote(*title);
        if (!unquoted.isEmpty())
            result.title = unquoted;
    }
    // "tags" wins over "tag" when both are given.
    const QString tagKey = fields.values.contains(u"tags"_s) ? u"tags"_s : u"tag"_s;
    result.tags = slugifyTags(fields.list(tagKey));
    return result;
}

} // namespace penlet::transfer
