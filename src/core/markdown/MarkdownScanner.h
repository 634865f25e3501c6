#pragma once

#include "core/markdown/MarkdownLine.h"

#include <QStringView>

namespace penlet::markdown {

// Scans one line given the state the previous line left. Pure text in, spans out: no widgets.
// CommonMark block structure is followed line by line (ATX headings, quotes, lists, fences,
// indented code, thematic breaks); inline syntax covers code spans, emphasis with the
// delimiter-run rules, strikethrough, links, autolinks, bare URLs, tags and "==highlight==".
ScannedLine scanLine(QStringView line, LineState& state);

// Tag grammar: "#" not preceded by a letter or digit, then segments of letters, digits, "_"
// or "-" joined by "/". Returns the tag's length at `pos` (0 when none starts there).
int tagLengthAt(QStringView text, int pos);

// A list item at the start of `line`: indentation, marker, spacing, optional task box.
struct ListItemMatch
{
    bool matched = false;
    int indent = 0;        // characters of leading white space
    QString marker;        // "-", "*", "+" or digits followed by "." or ")"
    int markerStart = 0;
    int spacingLength = 0; // white space after the marker
    int taskBoxStart = -1; // "[" of "[ ]" / "[x]", or -1
    bool taskChecked = false;
    int contentStart = 0;  // first character of the item's text
};
ListItemMatch matchListItem(QStringView line);

} // namespace penlet::markdown
