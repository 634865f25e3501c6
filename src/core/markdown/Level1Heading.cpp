#include "core/markdown/Level1Heading.h"

#include "core/common/TextBlanks.h"

namespace penlet::markdown {
namespace {

// What ends a line for "." and "$" in the patterns these readings come from.
bool isLineTerminator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

bool beginsWithLevel1Heading(QStringView text)
{
    if (!text.startsWith(u'#'))
        return false;
    qsizetype i = 1;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return i > 1 && i < text.size();
}

std::optional<QString> firstLevel1Heading(const QString& text)
{
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        if (text.at(lineStart) == u'#') {
            qsizetype i = lineStart + 1;
            while (i < text.size() && isBlank(text.at(i)))
                ++i;
            // "." of the pattern: anything up to the end of a line (neither LF nor CR, as in JS).
            if (i > lineStart + 1 && i < text.size() && !isLineTerminator(text.at(i))) {
                qsizetype end = i;
                while (end < text.size() && !isLineTerminator(text.at(end)))
                    ++end;
                return text.mid(i, end - i);
            }
            // Only blanks up to the end: the pattern still matches, its heading text being the
            // last blanks of a line (which clean to nothing).
            for (qsizetype j = lineStart + 2; j < i; ++j) {
                if (!isLineTerminator(text.at(j)))
                    return QString();
            }
        }
        const qsizetype next = text.indexOf(u'\n', lineStart);
        if (next < 0)
            break;
        lineStart = next + 1;
    }
    return std::nullopt;
}

} // namespace penlet::markdown
