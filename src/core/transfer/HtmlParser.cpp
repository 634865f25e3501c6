#include "core/entries/TextTrim.h"
#include "core/transfer/HtmlToMarkdown.h"
#include "core/transfer/Parsers.h"
#include "core/transfer/TextHelpers.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace penlet::transfer {

ParseOutcome parseHtmlFile(const ArchiveMember& member)
{
    static const QRegularExpression extension(u"\\.html?$"_s, QRegularExpression::CaseInsensitiveOption);
    // Script, style, Notion's cover image and its properties table are left out by the converter.
    const auto markdown = htmlToMarkdown(decodeUtf8(member.data));
    if (!markdown)
        return ParseOutcome::failed(SkipReason::ParseError, u"turndown_failed"_s);
    const QString title = basename(member.path).remove(extension);
    return ParseOutcome{
        {ImportItem{u"note"_s, ensureH1(entries::trimBlank(*markdown), title), {}, std::nullopt}}, {}, {}};
}

} // namespace penlet::transfer
