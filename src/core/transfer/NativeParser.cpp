/*
 * Reads a member of a native export: its front matter gives the type, date and tags, and the text
 * after it becomes the body.
 */
#include "core/entries/TextTrim.h"
#include "core/markdown/FrontmatterBlock.h"
#include "core/transfer/Frontmatter.h"
#include "core/transfer/Parsers.h"
#include "core/transfer/TextHelpers.h"

using namespace Qt::StringLiterals;

namespace penlet::transfer {

ParseOutcome parsePenletNativeFile(const ArchiveMember& member)
{
    const auto block = markdown::splitFrontmatter(decodeUtf8(member.data));
    // A member without a front-matter block yields no item and is counted as malformed.
    if (!block)
        return ParseOutcome::failed(SkipReason::MalformedFrontmatter, u"penlet_native_no_frontmatter"_s);
    const FrontmatterFields fields = readFrontmatterFields(block->lines);

    ImportItem item;
    const QString type = fields.values.value(u"penlet_type"_s);
    // Every type other than "journal", a missing one included, becomes "note".
    item.type = type == u"journal"_s ? type : u"note"_s;
    // An empty or missing date leaves the item's date unset.
    if (const QString date = fields.values.value(u"penlet_date"_s); !date.isEmpty())
        item.date = date;
    item.tags = slugifyTags(fields.list(u"penlet_tags"_s));
    qsizetype start = 0;
    // Leading blanks of the body are skipped before it is stored.
    while (start < block->body.size() && entries::isBlank(block->body.at(start)))
        ++start;
    item.body = block->body.mid(start);
    return ParseOutcome{{item}, {}, {}};
}

} // namespace penlet::transfer
