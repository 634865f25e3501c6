/*
 * Turns a Markdown or text member into one note, titled from its front matter or else from its
 * cleaned file name.
 */
#include "core/transfer/Frontmatter.h"
#include "core/transfer/Parsers.h"
#include "core/transfer/TextHelpers.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace penlet::transfer {

ParseOutcome parseMarkdownFile(const ArchiveMember& member)
{
    // Notion appends " <32 hex digits>" to every exported page's file name.
    static const QRegularExpression notionSuffix(u"\\s+[0-9a-f]{32}(\\.(?:md|markdown|txt))$"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression extension(u"\\.(?:md|markdown|txt)$"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    QString name = basename(member.path);
    // The back-reference keeps the extension so that the next line removes it: "Page <32 hex>.md"
    // becomes "Page.md", then "Page".
    name.replace(notionSuffix, u"\\1"_s);
    name.remove(extension);

    const Frontmatter front = stripFrontmatter(decodeUtf8(member.data));
    // The front-matter title wins over the file name; the note gets no date.
    const QString title = front.title.value_or(name);
    return ParseOutcome{
        {ImportItem{u"note"_s, ensureH1(front.body, title), front.tags, std::nullopt}}, {}, {}};
}

} // namespace penlet::transfer
