#pragma once

#include <QString>

#include <optional>

namespace penlet::transfer {

// HTML to Markdown with ATX headings, fenced code blocks and "-" bullets. With `evernoteRules`,
// en-todo becomes a task box ("- [x] " when checked="true", else "- [ ] "), en-media
// "`[image (not imported)]`" and en-crypt "`[encrypted block (not imported)]`".
// The walk is iterative; input nested deeper than the parser can safely hold (the HTML parser
// frees its tree recursively) is refused. Answers nothing when the HTML cannot be converted.
std::optional<QString> htmlToMarkdown(const QString& html, bool evernoteRules = false);

} // namespace penlet::transfer
