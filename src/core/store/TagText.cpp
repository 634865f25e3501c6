#include "core/store/TagText.h"

#include "core/entries/NaturalCompare.h"
#include "core/markdown/TagSpans.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

constexpr qsizetype MAX_TAG_NAME_LENGTH = 200;

// Rebuilds the text with every tag whose path `replacement` maps to a value replaced by "#" and
// that value, or removed with its "#" when the value is empty. Everything else is copied verbatim.
template <typename Replacement>
QString replaceTags(const QString& text, Replacement replacement)
{
    const QList<markdown::TagSpan> spans = markdown::findTagSpans(text);
    QString out;
    qsizetype pos = 0;
    for (const auto& span : spans) {
        const std::optional<QString> path = replacement(span.path(text));
        if (!path)
            continue;
        if (out.isNull())
            out.reserve(text.size());
        out += QStringView(text).sliced(pos, span.start - pos);
        if (!path->isEmpty())
            out += u'#' + *path;
        pos = span.end();
    }
    if (out.isNull())
        return text;
    out += QStringView(text).sliced(pos);
    return out;
}

// The rest of `path` below `ancestor` ("" for the ancestor itself), or nothing when `path` is
// neither the ancestor nor one of its descendants.
std::optional<QStringView> belowTag(QStringView path, const QString& ancestor)
{
    if (path == ancestor)
        return QStringView();
    if (path.size() > ancestor.size() && path.startsWith(ancestor) && path.at(ancestor.size()) == u'/')
        return path.sliced(ancestor.size() + 1);
    return std::nullopt;
}

} // namespace

QStringList extractTags(const QString& markdown)
{
    QSet<QString> seen;
    QStringList tags;
    for (const auto& span : markdown::findTagSpans(markdown)) {
        QString tag = span.path(markdown).toString();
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
    return replaceTags(text, [&](QStringView path) -> std::optional<QString> {
        const auto rest = belowTag(path, oldPath);
        if (!rest)
            return std::nullopt;
        return rest->isEmpty() ? newPath : QString(newPath + u'/' + *rest);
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
    // A descendant moves up one level, the tag itself becomes its parent (or goes). One pass, so
    // a child that happens to share the removed name stays (#a/a without a → #a).
    return replaceTags(text, [&](QStringView tag) -> std::optional<QString> {
        const auto rest = belowTag(tag, full);
        if (!rest)
            return std::nullopt;
        if (rest->isEmpty())
            return parent;
        return parent.isEmpty() ? rest->toString() : QString(parent + u'/' + *rest);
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
