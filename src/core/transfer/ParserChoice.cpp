/*
 * Picks an import parser for one archive member, or a skip reason. It decides from the manifest
 * listing, the path and, for .txt and .json, a search for key patterns in the first SNIFF_BYTES
 * bytes of the data.
 */
#include "core/transfer/ParserChoice.h"

#include "core/transfer/TextHelpers.h"
#include "core/transfer/TransferLimits.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

QString sniff(const ArchiveMember& member)
{
    // Short members are decoded whole. A UTF-8 sequence cut at the boundary decodes as U+FFFD, and
    // none of the ASCII patterns depend on it.
    return decodeUtf8(QByteArrayView(member.data).first(std::min(member.data.size(), SNIFF_BYTES)));
}

bool looksLikeDayOne(const QString& head)
{
    static const QRegularExpression created(u"\"creationDate\"\\s*:"_s);
    static const QRegularExpression entries(u"\"entries\"\\s*:\\s*\\["_s);
    // Both keys must appear within the head, in any order; a key that first appears past the
    // sniffed bytes is not seen.
    return head.contains(created) && head.contains(entries);
}

bool looksLikeStandardNotes(const QString& head)
{
    static const QRegularExpression items(u"\"items\"\\s*:\\s*\\["_s);
    static const QRegularExpression note(u"\"content_type\"\\s*:\\s*\"Note\""_s);
    return head.contains(items) && head.contains(note);
}

bool hasExtension(const QString& lowerPath, std::initializer_list<QStringView> extensions)
{
    for (const QStringView extension : extensions) {
        // The leading dot keeps "md" from matching "notes.cmd"; the caller passes an already
        // lowercased path.
        const QString suffix = QStringLiteral(".") + extension;
        if (lowerPath.endsWith(suffix))
            return true;
    }
    return false;
}

} // namespace

ParserChoice chooseParser(const ArchiveMember& member, const std::optional<Manifest>& manifest)
{
    // This is checked before the size limit, so native files are parsed at any size; the manifest
    // lookup uses the path as written, not lowercased.
    if (manifest && manifest->files.contains(member.path))
        return ParserKind::Native;
    if (member.path == MANIFEST_NAME)
        return SkipReason::ManifestSkipped;
    if (member.size() > MAX_PARSE_BYTES)
        return SkipReason::TooLarge;
    const QString path = member.path.toLower();
    if (hasExtension(path, {u"md", u"markdown"}))
        return ParserKind::Markdown;
    if (hasExtension(path, {u"txt"}))
        return looksLikeStandardNotes(sniff(member)) ? ParserKind::StandardNotes : ParserKind::Markdown;
    if (hasExtension(path, {u"html", u"htm"}))
        return ParserKind::Html;
    if (hasExtension(path, {u"enex"}))
        return ParserKind::Enex;
    if (hasExtension(path, {u"json"})) {
        const QString head = sniff(member);
        // Day One is tried first, so a head carrying both sets of keys is read as Day One.
        if (looksLikeDayOne(head))
            return ParserKind::DayOne;
        if (looksLikeStandardNotes(head))
            return ParserKind::StandardNotes;
        return SkipReason::UnknownJsonFormat;
    }
    if (hasExtension(path, {u"png", u"jpg", u"jpeg", u"gif", u"webp", u"svg", u"pdf", u"mp3", u"mp4", u"mov",
                            u"m4a", u"wav", u"aac", u"ogg", u"heic"}))
        return SkipReason::AttachmentNotImported;
    return SkipReason::UnsupportedExt;
}

} // namespace penlet::transfer
