#pragma once

#include <QString>

// An entry has no title field: its title and subtitle are read from the decrypted Markdown body.
// A null or empty body stands for an absent one.
namespace penlet::entries {

// Turns one Markdown source line into plain text: drops one leading heading, quote, bullet
// (with task box) and ordered-list marker, in that order, unwraps emphasis, highlight, code
// spans, images, links and <words>, then trims.
QString cleanTitleLine(const QString& line);

// The cleaned first line. A blank first line gives an empty title (no fall-back to later lines).
QString extractNoteTitle(const QString& body);

// The first line after the first whose cleaned form is not empty, skipping blank lines, thematic
// breaks ("---", "***", "___") and code fences. Lines inside a fence are not skipped.
QString extractNoteSubtitle(const QString& body);

// Replaces the body's first line with newTitle (line breaks folded to one space, trimmed),
// keeping a leading heading marker of the old line exactly as written.
QString replaceFirstLineTitle(const QString& body, const QString& newTitle);

} // namespace penlet::entries
