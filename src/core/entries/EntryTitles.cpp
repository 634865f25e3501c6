#include "core/entries/EntryTitles.h"

#include "core/entries/TextTrim.h"

#include <QRegularExpression>

#include <array>

using namespace Qt::StringLiterals;

namespace penlet::entries {
namespace {

// Patterns use "[%1]" for one blank of the text rules (see TextTrim.h); PCRE's own "\s" is
// ASCII-only and would keep a leading BOM or NBSP.
QRegularExpression blankPattern(const QString& pattern)
{
    return QRegularExpression(pattern.arg(blankClass()));
}

const QRegularExpression& headingMarker()
{
    static const QRegularExpression re = blankPattern(u"^[%1]*#{1,6}[%1]+"_s);
    return re;
}

// Leading markers: at most one of each, in this order, so "> - [x] task" loses both markers
// while "- > quote" keeps its quote marker (the quote step has already run).
const std::array<QRegularExpression, 4>& leadingMarkers()
{
    static const std::array<QRegularExpression, 4> res = {
        headingMarker(),
        blankPattern(u"^[%1]*>[%1]+"_s),
        blankPattern(u"^[%1]*[-*+][%1]+(?:\\[[ xX]\\][%1]+)?"_s),
        blankPattern(u"^[%1]*[0-9]+\\.[%1]+(?:\\[[ xX]\\][%1]+)?"_s),
    };
    return res;
}

// Inline markup, each pattern replaced everywhere by its first group, in this order. Longer
// delimiters go first so "***a***" is not read as "*" + "**a**" + "*".
const std::array<QRegularExpression, 12>& inlineMarkup()
{
    static const std::array<QRegularExpression, 12> steps = {{
        QRegularExpression(uR"(\*\*\*([^*]+)\*\*\*)"_s),
        QRegularExpression(uR"(___([^_]+)___)"_s),
        QRegularExpression(uR"(\*\*([^*]+)\*\*)"_s),
        QRegularExpression(uR"(__([^_]+)__)"_s),
        QRegularExpression(uR"(\*([^*\n]+)\*)"_s),
        QRegularExpression(uR"(_([^_\n]+)_)"_s),
        QRegularExpression(uR"(~~([^~]+)~~)"_s),
        QRegularExpression(uR"(==([^=\n]+)==)"_s),
        QRegularExpression(uR"(`([^`]+)`)"_s),
        QRegularExpression(uR"(!\[([^\]]*)\]\([^)]*\))"_s),
        QRegularExpression(uR"(\[([^\]]+)\]\([^)]*\))"_s),
        blankPattern(u"<([^>%1]+)>"_s),
    }};
    return steps;
}

bool isSkippedSubtitleLine(const QString& trimmed)
{
    static const QRegularExpression separatorOrFence(uR"(^(?:-{3,}|\*{3,}|_{3,})$|^```)"_s);
    return trimmed.isEmpty() || separatorOrFence.match(trimmed).hasMatch();
}

} // namespace

QString cleanTitleLine(const QString& line)
{
    QString text = line;
    for (const QRegularExpression& marker : leadingMarkers()) {
        const QRegularExpressionMatch m = marker.match(text);
        if (m.hasMatch())
            text.remove(0, m.capturedLength());
    }
    for (const QRegularExpression& markup : inlineMarkup())
        text.replace(markup, u"\\1"_s);
    return trimBlank(text);
}

QString extractNoteTitle(const QString& body)
{
    if (body.isEmpty())
        return {};
    const qsizetype end = body.indexOf(u'\n');
    return cleanTitleLine(end < 0 ? body : body.left(end));
}

QString extractNoteSubtitle(const QString& body)
{
    if (body.isEmpty())
        return {};
    const QStringList lines = body.split(u'\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (isSkippedSubtitleLine(trimBlank(lines.at(i))))
            continue;
        QString cleaned = cleanTitleLine(lines.at(i));
        if (!cleaned.isEmpty())
            return cleaned;
    }
    return {};
}

QString replaceFirstLineTitle(const QString& body, const QString& newTitle)
{
    static const QRegularExpression lineBreaks(uR"([\r\n]+)"_s);
    const QString title = trimBlank(QString(newTitle).replace(lineBreaks, u" "_s));
    if (body.isEmpty())
        return title;

    const qsizetype end = body.indexOf(u'\n');
    const QString firstLine = end < 0 ? body : body.left(end);
    const QString rest = end < 0 ? QString() : body.mid(end);
    const QRegularExpressionMatch marker = headingMarker().match(firstLine);
    return (marker.hasMatch() ? marker.captured(0) : QString()) + title + rest;
}

} // namespace penlet::entries
