/*
 * Turns an Evernote ENEX XML file into note import items. Each <note> under <en-export> gives a
 * title, slugged tags and Markdown converted from its XHTML content. When Markdown conversion
 * fails, the tags are stripped instead. A file that does not parse, or that holds no notes, fails
 * as a whole.
 */
#include "core/entries/TextTrim.h"
#include "core/transfer/HtmlToMarkdown.h"
#include "core/transfer/Parsers.h"
#include "core/transfer/TextHelpers.h"

#include <QRegularExpression>

#include <pugixml.hpp>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

// The text and CDATA of an element, joined.
QString textOf(const pugi::xml_node& element)
{
    // Only direct text and CDATA children count; text inside nested elements is ignored.
    QString text;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
    }
    return text;
}

// The note's XHTML inside en-note, without the XML and DOCTYPE declarations.
QString innerContent(QString content)
{
    // The removals run in order: the XML declaration, the DOCTYPE, everything up to and including
    // the first en-note opening tag, then everything from the closing tag on.
    static const QRegularExpression declaration(u"<\\?xml[^>]*\\?>"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doctype(u"<!DOCTYPE[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression opening(u"^[\\s\\S]*?<en-note[^>]*>"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closing(u"</en-note>[\\s\\S]*$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return content.remove(declaration).remove(doctype).remove(opening).remove(closing);
}

} // namespace

ParseOutcome parseEnexFile(const ArchiveMember& member)
{
    // The bytes go through decodeUtf8 and back, so pugixml is always given UTF-8.
    const QByteArray xml = decodeUtf8(member.data).toUtf8();
    // pugixml never resolves entities other than the predefined and numeric ones (no DTD is
    // read, nothing external is fetched), and parses without recursion.
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(
        xml.constData(), static_cast<size_t>(xml.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return ParseOutcome::failed(SkipReason::ParseError, u"enex_xml_parse_failed"_s);
    // Without en-export the node is empty, the loop does not run, and the result is "enex_empty".
    const pugi::xml_node root = document.child("en-export");
    ParseOutcome outcome;
    bool anyNote = false;
    for (const pugi::xml_node& note : root.children("note")) {
        anyNote = true;
        // A missing title element gives empty text, and so "Untitled".
        QString title = entries::trimBlank(textOf(note.child("title")));
        if (title.isEmpty())
            title = u"Untitled"_s;
        QStringList tags;
        for (const pugi::xml_node& tag : note.children("tag")) {
            if (const QString slug = slugifyTag(entries::trimBlank(textOf(tag))); !slug.isEmpty())
                tags << slug;
        }
        const QString content = innerContent(entries::trimBlank(textOf(note.child("content"))));
        QString markdown;
        // When conversion answers nothing, tags are stripped with a regex and entities are left as
        // written.
        if (const auto converted = htmlToMarkdown(content, true)) {
            markdown = *converted;
        } else {
            static const QRegularExpression anyTag(u"<[^>]+>"_s);
            markdown = QString(content).remove(anyTag);
        }
        // ENEX items carry no date.
        outcome.items << ImportItem{u"note"_s, ensureH1(entries::trimBlank(markdown), title), tags,
                                    std::nullopt};
    }
    if (!anyNote)
        return ParseOutcome::failed(SkipReason::ParseError, u"enex_empty"_s);
    return outcome;
}

} // namespace penlet::transfer
