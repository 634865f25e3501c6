/*
 * Scans the text line by line, carrying the scanner's LineState from one line to the next, and
 * turns each line's tag spans into offsets into the whole text.
 */
#include "core/markdown/TagSpans.h"

#include "core/markdown/MarkdownScanner.h"

namespace penlet::markdown {

QList<TagSpan> findTagSpans(QStringView text)
{
    QList<TagSpan> tags;
    LineState state;
    qsizetype lineStart = 0;
    // With `<=`, empty text or text that ends in "\n" still scans one final empty line.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        if (line.endsWith(u'\r'))
            line.chop(1);
        for (const Span& span : scanLine(line, state).spans)
            if (span.kind == SpanKind::Tag)
                tags.append(TagSpan{lineStart + span.start, span.length});
        lineStart = lineEnd + 1;
    }
    return tags;
}

} // namespace penlet::markdown
