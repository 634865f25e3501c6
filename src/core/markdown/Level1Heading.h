#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Level-1 headings as titles read them: "#", then blanks — line breaks included, so "#\nTitle"
// counts — then text. Looser than the block scanner's ATX headings on purpose: these readings
// name imported and exported files, and an archive written once must read back the same way.
namespace penlet::markdown {

// True when the text begins with "#", one or more blanks (line breaks included) and a non-blank.
bool beginsWithLevel1Heading(QStringView text);

// The text of the first level-1 heading: a line beginning with a single "#" and blanks (line
// breaks included) followed by at least one character before the end of a line; the text runs
// from there to the end of that line.
std::optional<QString> firstLevel1Heading(const QString& text);

} // namespace penlet::markdown
