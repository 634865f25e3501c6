#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The few readings of Markdown that import and export need: front-matter blocks, level-1 headings
// and hashtags. Kept together so that one shared line scanner can take their place.
namespace penlet::transfer {

struct FrontmatterBlock
{
    QStringList lines; // between the fences, trailing blanks removed
    QString body;      // the text after the closing fence and one line break
};

// A block only when the text's first line is "---" and a later line is "---" (LF or CRLF).
std::optional<FrontmatterBlock> splitFrontmatter(const QString& text);

// True when the text begins with "#", one or more blanks (line breaks included) and a non-blank.
bool beginsWithLevel1Heading(QStringView text);

// The text of the first level-1 heading: a line beginning with a single "#" and blanks (line
// breaks included) followed by at least one character before the end of a line; the text runs
// from there to the end of that line.
std::optional<QString> firstLevel1Heading(const QString& text);

// The distinct hashtags of a body, in natural order.
QStringList hashtagsOf(const QString& text);

} // namespace penlet::transfer
