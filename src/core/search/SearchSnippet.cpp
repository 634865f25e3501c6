/*
 * Takes the body's note subtitle and, past SNIPPET_LENGTH code units, keeps the first 140 and
 * appends an ellipsis.
 */
#include "core/search/SearchSnippet.h"

#include "core/entries/EntryTitles.h"

namespace penlet::search {

QString searchSnippet(const QString& body)
{
    const QString subtitle = entries::extractNoteSubtitle(body);
    if (subtitle.size() <= SNIPPET_LENGTH)
        return subtitle;
    return subtitle.left(SNIPPET_LENGTH) + QChar(0x2026);
}

} // namespace penlet::search
