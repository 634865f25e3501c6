/*
 * Shared text rules for the import parsers and the export: UTF-8 decoding, heading insertion, tag
 * slugs from titles and folder paths, and small path and quote helpers.
 */
#include "core/transfer/TextHelpers.h"

#include "core/entries/TextTrim.h"
#include "core/markdown/Level1Heading.h"

#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace penlet::transfer {

QString decodeUtf8(QByteArrayView bytes)
{
    // QString::fromUtf8 skips every leading BOM silently; exactly one is dropped here.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    // ConvertInitialBom keeps a leading BOM as U+FEFF in the output, so only that first one is
    // removed; a second BOM stays as a character.
    QString text = decoder(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString ensureH1(const QString& body, const QString& title)
{
    qsizetype start = 0;
    while (start < body.size() && entries::isBlank(body.at(start)))
        ++start;
    const QString rest = body.mid(start);
    if (markdown::beginsWithLevel1Heading(rest))
        return rest;
    return u"# "_s + title + u"\n\n"_s + rest;
}

QString slugifyTag(const QString& text)
{
    // NFKD splits accented letters into a base letter and combining marks, and the marks are then
    // dropped: "Café Notes" gives "Cafe-Notes".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString slug;
    slug.reserve(decomposed.size());
    bool inBlank = false;
    for (const QChar c : decomposed) {
        if (entries::isBlank(c)) {
            if (!inBlank)
                slug += u'-';
            inBlank = true;
            continue;
        }
        inBlank = false;
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'_' || u == u'-' || u == u'/';
        if (kept && !(u == u'-' && slug.endsWith(u'-')))
            slug += c;
    }
    // Removing characters can bring two dashes together ("a - b" → "a---b" before collapsing).
    static const QRegularExpression dashes(u"-{2,}"_s);
    slug.replace(dashes, u"-"_s);
    qsizetype first = 0;
    qsizetype last = slug.size();
    // Trimming leading and trailing "-" and "/" turns "/Work/" into "Work"; text with nothing kept
    // gives an empty slug.
    while (first < last && (slug.at(first) == u'-' || slug.at(first) == u'/'))
        ++first;
    while (last > first && (slug.at(last - 1) == u'-' || slug.at(last - 1) == u'/'))
        --last;
    return slug.mid(first, last - first);
}

QString pathToTag(const QString& folder)
{
    QStringList parts;
    for (const QString& segment : folder.split(u'/', Qt::SkipEmptyParts)) {
        // Split segments hold no "/", but NFKD can produce one from a fullwidth solidus, so
        // slashes are removed to keep each segment a single tag level.
        const QString slug = slugifyTag(segment).remove(u'/');
        if (!slug.isEmpty())
            parts << slug;
    }
    return parts.join(u'/');
}

QString parentDir(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString basename(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString unquote(const QString& value)
{
    // Both ends must hold the same quote character and the value needs at least two characters, so
    // a lone quote or a mismatched pair comes back unchanged.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace penlet::transfer
