/*
 * Builds, writes and reads back the manifest of a native export archive. buildManifest fills a
 * Manifest from member paths and the app version. manifestJson writes it by hand with a fixed key
 * order and JSON.stringify-style string escaping, so the bytes are the same on every run.
 * findManifest looks for the manifest among archive members and accepts it only when its format
 * matches and "files" is an array.
 */
#include "core/transfer/Manifest.h"

#include "core/common/AppIdentity.h"
#include "core/transfer/BoundedJson.h"
#include "core/transfer/TextHelpers.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

// The characters JSON.stringify escapes with a letter, and the letter.
constexpr std::array<std::pair<char16_t, char16_t>, 7> LETTER_ESCAPES{{{u'"', u'"'},
                                                                       {u'\\', u'\\'},
                                                                       {u'\b', u'b'},
                                                                       {u'\f', u'f'},
                                                                       {u'\n', u'n'},
                                                                       {u'\r', u'r'},
                                                                       {u'\t', u't'}}};

// A JSON string as JSON.stringify writes it: quotes, backslashes and control characters escaped,
// lone surrogates as \u escapes, everything else as it is.
QString jsonString(const QString& text)
{
    // The reserve covers the text plus two quotes; escapes can grow the string past that.
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const auto* letter = std::find_if(LETTER_ESCAPES.begin(), LETTER_ESCAPES.end(),
                                          [c](const auto& escape) { return escape.first == c.unicode(); });
        if (letter != LETTER_ESCAPES.end()) {
            out += u'\\';
            out += QChar(letter->second);
            continue;
        }
        // A surrogate is written as is only as half of a valid pair; pairedLow looks back one
        // unit, so both halves of a pair pass through.
        const bool pairedHigh = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const bool pairedLow = c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate();
        if (c.unicode() < 0x20 || (c.isSurrogate() && !pairedHigh && !pairedLow))
            out += u"\\u"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
        else
            out += c;
    }
    out += u'"';
    return out;
}

} // namespace

Manifest buildManifest(const QStringList& paths, const QString& exportedAt)
{
    // count is taken from the paths, so a built manifest's count always equals the length of
    // files.
    return Manifest{MANIFEST_FORMAT.toString(), MANIFEST_VERSION, exportedAt,
                    identity::version(),        paths.size(),     paths};
}

QByteArray manifestJson(const Manifest& m)
{
    // The version is written through toInteger, as a bare number.
    QString json = u"{\n  \"format\": "_s + jsonString(m.format) + u",\n  \"version\": "_s +
                   QString::number(m.version.toInteger()) + u",\n  \"exported_at\": "_s +
                   jsonString(m.exportedAt) + u",\n  \"app_version\": "_s + jsonString(m.appVersion) +
                   u",\n  \"count\": "_s + QString::number(m.count) + u",\n  \"files\": "_s;
    // An empty list is written as "[]" on the key's own line, as JSON.stringify does with
    // indentation.
    if (m.files.isEmpty()) {
        json += u"[]"_s;
    } else {
        json += u"[\n"_s;
        // Each path goes on its own line with four spaces of indent; every path but the last is
        // followed by a comma.
        for (qsizetype i = 0; i < m.files.size(); ++i)
            json += u"    "_s + jsonString(m.files.at(i)) + (i + 1 < m.files.size() ? u",\n"_s : u"\n"_s);
        json += u"  ]"_s;
    }
    json += u"\n}"_s;
    // No newline follows the closing brace.
    return json.toUtf8();
}

std::optional<Manifest> findManifest(const QList<ArchiveMember>& members)
{
    for (const ArchiveMember& member : members) {
        // The whole path is compared, so "dir/penlet-export.json" does not match; only the letter
        // case may differ.
        if (member.path.compare(MANIFEST_NAME, Qt::CaseInsensitive) != 0)
            continue;
        // The member bytes are decoded to text and re-encoded as UTF-8 before parsing; an empty
        // result means the JSON could not be read.
        const auto document = parseBoundedJson(decodeUtf8(member.data).toUtf8());
        // The first matching member decides the result: if it is rejected, later members are not
        // tried.
        if (!document || !document->isObject())
            return std::nullopt;
        const QJsonObject object = document->object();
        if (object.value(u"format"_s) != QJsonValue(MANIFEST_FORMAT.toString()) ||
            !object.value(u"files"_s).isArray())
            return std::nullopt;
        Manifest manifest;
        manifest.format = MANIFEST_FORMAT.toString();
        // The version is kept as the raw JSON value, of whatever type it has.
        manifest.version = object.value(u"version"_s);
        manifest.exportedAt = object.value(u"exported_at"_s).toString();
        manifest.appVersion = object.value(u"app_version"_s).toString();
        // toInteger gives 0 when "count" is missing or not an integer.
        manifest.count = object.value(u"count"_s).toInteger();
        // Entries of "files" that are not strings are dropped without a trace.
        for (const QJsonValue& file : object.value(u"files"_s).toArray()) {
            if (file.isString())
                manifest.files << file.toString();
        }
        return manifest;
    }
    return std::nullopt;
}

} // namespace penlet::transfer
