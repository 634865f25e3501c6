/*
 * Splits a leading header fenced by "---" lines off a text, answering its lines with trailing
 * blanks trimmed and the text after it. For example, "---\ntitle: x  \n---\nHello" gives lines
 * ["title: x"] and body "Hello".
 */
#include "core/markdown/FrontmatterBlock.h"

#include "core/common/TextBlanks.h"

using namespace Qt::StringLiterals;

namespace penlet::markdown {
namespace {

bool isFence(QStringView line)
{
    // A CR before the LF is dropped so that CRLF fences match.
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line == u"---"_s;
}

QString trimEnd(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && isBlank(line.at(end - 1)))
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
    // `<=` also visits the empty line after a final newline. A closing fence that is the last
    // line, with no newline after it, leaves the body empty.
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

} // namespace penlet::markdown
