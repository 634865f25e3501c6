#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace penlet::markdown {

// A YAML-style header: the lines between an opening "---" line and the next "---" line.
struct FrontmatterBlock
{
    QStringList lines; // between the fences, trailing blanks removed
    QString body;      // the text after the closing fence and one line break
};

// A block only when the text's first line is "---" and a later line is "---" (LF or CRLF); a
// header that is never closed is no header.
std::optional<FrontmatterBlock> splitFrontmatter(const QString& text);

} // namespace penlet::markdown
