#pragma once

#include "core/transfer/ArchiveMember.h"
#include "core/transfer/ImportTypes.h"

// One parser per source format. Each turns one archive member into import items, or answers the
// skip reason it failed with. None of them throws for bad input.
namespace penlet::transfer {

// .md, .markdown and .txt: one note titled by its front matter or its file name (a Notion-style
// " <32 hex digits>" suffix removed).
ParseOutcome parseMarkdownFile(const ArchiveMember& member);
// A file listed in a native archive's manifest: type, date and tags from its front matter.
ParseOutcome parsePenletNativeFile(const ArchiveMember& member);
// An HTML page: one note titled by its file name, converted to Markdown.
ParseOutcome parseHtmlFile(const ArchiveMember& member);
// An Evernote export: one note per "note" element of "en-export".
ParseOutcome parseEnexFile(const ArchiveMember& member);
// Day One JSON: every entry with text becomes a journal item dated by its creationDate.
ParseOutcome parseDayOneJson(const ArchiveMember& member);
// Standard Notes JSON backups: notes, tagged by the Tag items that reference them.
ParseOutcome parseStandardNotesJson(const ArchiveMember& member);

} // namespace penlet::transfer
