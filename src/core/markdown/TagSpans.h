#pragma once

#include <QList>
#include <QStringView>

namespace penlet::markdown {

// One tag in a document: `start` is its "#", `length` counts the "#" and the path.
struct TagSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    QStringView path(QStringView text) const { return text.mid(start + 1, length - 1); }
};

// Every tag of a whole document, read line by line with the same scanner the editor draws with:
// nothing inside fences of either kind, indented code, code spans, links or URLs. Lines end at
// "\n"; a "\r" before it belongs to the line break.
QList<TagSpan> findTagSpans(QStringView text);

} // namespace penlet::markdown
