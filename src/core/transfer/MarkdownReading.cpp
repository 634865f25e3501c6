#include "core/transfer/MarkdownReading.h"

#include "core/entries/TextTrim.h"
#include "core/store/TagText.h"

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

bool isFence(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line == u"---"_s;
}

// What ends a line for "." and "$" in the patterns these readings come from.
bool isLineTerminator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

QString trimEnd(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && entries::isBlank(line.at(end - 1)))
        --end;
    return line.left(end).toString();
}

} // namespace

std::optional<FrontmatterBlock> splitFrontmatter(const QString& text)
{
    qsizetype lineEnd = text.indexOf(u'\n');
    if (lineEnd < 0 || !isFence(QStringView(text).left(lineEnd)))
        return std::nullopt;
    FrontmatterBlock block;
    qsizetype start = lineEnd + 1;
    while (start <= text.size()) {
        lineEnd = text.indexOf(u'\n', start);
        const qsizetype end = lineEnd < 0 ? text.size() : lineEnd;
        const QStringView line = QStringView(text).sliced(start, end - start);
        if (isFence(line)) {
            block.body = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
            return block;
        }
        block.lines << trimEnd(line);
        if (lineEnd < 0)
            break;
        start = lineEnd + 1;
    }
    return std::nullopt;
}

bool beginsWithLevel1Heading(QStringView text)
{
    if (!text.startsWith(u'#'))
        return false;
    qsizetype i = 1;
    while (i < text.size() && entries::isBlank(text.at(i)))
        ++i;
    return i > 1 && i < text.size();
}

std::optional<QString> firstLevel1Heading(const QString& text)
{
    for (qsizetype lineStart = 0; lineStart < text.size();) {
        if (text.at(lineStart) == u'#') {
            qsizetype i = lineStart + 1;
            while (i < text.size() && entries::isBlank(text.at(i)))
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

QStringList hashtagsOf(const QString& text)
{
    return store::extractTags(text);
}

} // namespace penlet::transfer
