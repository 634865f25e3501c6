#include "core/store/TagText.h"

#include "core/entries/NaturalCompare.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

constexpr qsizetype MAX_TAG_NAME_LENGTH = 200;

const QRegularExpression& fencePattern()
{
    static const QRegularExpression re(u"```[\\s\\S]*?```"_s);
    return re;
}

const QRegularExpression& tagPattern()
{
    static const QRegularExpression re(u"(?<![A-Za-z0-9])#([A-Za-z0-9_-]+(?:/[A-Za-z0-9_-]+)*)"_s);
    return re;
}

// Applies `transform` to every stretch outside fenced blocks; fenced stretches are kept as they are.
template <typename Transform>
QString outsideFences(const QString& text, Transform transform)
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    auto it = fencePattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += transform(text.mid(pos, m.capturedStart() - pos));
        out += m.capturedView();
        pos = m.capturedEnd();
    }
    out += transform(text.mid(pos));
    return out;
}

// Replaces every match by what `replacement(match)` gives, copying everything else verbatim (no
// back-reference syntax is ever read from tag text).
template <typename Replacement>
QString replaceEach(const QString& text, const QRegularExpression& re, Replacement replacement)
{
    QString out;
    qsizetype pos = 0;
    auto it = re.globalMatch(text);
    if (!it.hasNext())
        return text;
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(pos, m.capturedStart() - pos);
        out += replacement(m);
        pos = m.capturedEnd();
    }
    out += QStringView(text).mid(pos);
    return out;
}

QString notAfterWordChar()
{
    return u"(?<![A-Za-z0-9])#"_s;
}

} // namespace

QStringList extractTags(const QString& markdown)
{
    QString visible = markdown;
    visible.remove(fencePattern());
    QSet<QString> seen;
    QStringList tags;
    auto it = tagPattern().globalMatch(visible);
    while (it.hasNext()) {
        QString tag = it.next().captured(1);
        if (!seen.contains(tag)) {
            seen.insert(tag);
            tags.append(std::move(tag));
        }
    }
    std::sort(tags.begin(), tags.end(), [](const QString& a, const QString& b) {
        const int c = entries::naturalCompare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return tags;
}

TagNameCheck validateTagName(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QString)
        return {false, u"Invalid tag name"_s};
    return validateTagName(value.toString());
}

TagNameCheck validateTagName(const QString& name)
{
    static const QRegularExpression grammar(u"^[A-Za-z0-9_-]+(?:/[A-Za-z0-9_-]+)*$"_s);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {false, u"Tag name cannot be empty"_s};
    if (trimmed.startsWith(u'#'))
        return {false, u"Do not include the # prefix"_s};
    if (trimmed.size() > MAX_TAG_NAME_LENGTH)
        return {false, u"Tag name is too long"_s};
    if (!grammar.match(trimmed).hasMatch())
        return {false, u"Use only letters, numbers, dash, underscore, or /"_s};
    return {true, std::nullopt};
}

QString rewriteTagInContent(const QString& text, const QString& oldPath, const QString& newPath)
{
    if (oldPath.isEmpty() || oldPath == newPath)
        return text;
    const QRegularExpression re(notAfterWordChar() + QRegularExpression::escape(oldPath) + u"(?![A-Za-z0-9_-])"_s);
    const QString replacement = u'#' + newPath;
    return outsideFences(text, [&](const QString& part) {
        return replaceEach(part, re, [&](const QRegularExpressionMatch&) { return replacement; });
    });
}

QString removeTagFromContent(const QString& text, const QString& path)
{
    QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return text;
    const QString full = segments.join(u'/');
    segments.removeLast();
    const QString parent = segments.join(u'/');
    // One pass: a descendant moves up one level, the tag itself becomes its parent (or goes).
    // A single pass keeps a child that happens to share the removed name (#a/a without a → #a).
    const QRegularExpression re(notAfterWordChar() + QRegularExpression::escape(full)
                                + u"(?:/([A-Za-z0-9_-]+(?:/[A-Za-z0-9_-]+)*)|(?![A-Za-z0-9_-]))"_s);
    return outsideFences(text, [&](const QString& part) {
        return replaceEach(part, re, [&](const QRegularExpressionMatch& m) {
            const QString rest = m.captured(1);
            if (!rest.isEmpty())
                return parent.isEmpty() ? QString(u'#' + rest) : QString(u'#' + parent + u'/' + rest);
            return parent.isEmpty() ? QString() : QString(u'#' + parent);
        });
    });
}

QString cleanTagRemovalLines(const QString& text)
{
    static const QRegularExpression runs(u"[ \\t]{2,}"_s);
    static const QRegularExpression trailing(u"[ \\t]+$"_s);
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        line.replace(runs, u" "_s);
        line.remove(trailing);
    }
    return lines.join(u'\n');
}

} // namespace penlet::store
