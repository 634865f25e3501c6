#include "core/transfer/HtmlToMarkdown.h"

#include <QRegularExpression>
#include <QStringList>

#include <gumbo.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

// Deeper than this (estimated before parsing) is refused: gumbo frees its tree recursively.
constexpr int MAX_ESTIMATED_DEPTH = 1000;

// Counts open minus closed tags, leaving out void elements and those HTML closes by itself, as
// a cheap upper bound of the tree's depth.
bool shallowEnough(const QString& html)
{
    // Group 1 is the "/" of a closing tag, group 2 the name, group 3 the "/" of a self-closed tag;
    // a self-closed tag never changes the count.
    static const QRegularExpression tag(u"<(/?)([A-Za-z][A-Za-z0-9-]*)[^>]*?(/?)>"_s);
    // Void elements, elements whose end tag HTML may leave out, and the two en- elements are not
    // counted, so runs of unclosed p or li tags do not push the estimate up.
    static const QStringList selfClosing = {
        u"area"_s, u"base"_s, u"br"_s,    u"col"_s,    u"embed"_s, u"hr"_s,     u"img"_s,     u"input"_s,
        u"link"_s, u"meta"_s, u"param"_s, u"source"_s, u"track"_s, u"wbr"_s,    u"p"_s,       u"li"_s,
        u"dt"_s,   u"dd"_s,   u"tr"_s,    u"td"_s,     u"th"_s,    u"option"_s, u"en-todo"_s, u"en-media"_s};
    int depth = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(3).isEmpty() || selfClosing.contains(m.captured(2).toLower()))
            continue;
        // Closing tags lower the count but it is clamped at zero, so a surplus of stray closing
        // tags cannot make room for more open ones later. Example: 1001 unclosed div tags in a row
        // make this answer false.
        depth += m.captured(1).isEmpty() ? 1 : -1;
        if (depth > MAX_ESTIMATED_DEPTH)
            return false;
        depth = std::max(depth, 0);
    }
    return true;
}

struct OutputDeleter
{
    // Frees the whole gumbo output with the same default options it was parsed with, when the
    // unique_ptr in htmlToMarkdown goes out of scope.
    void operator()(GumboOutput* output) const { gumbo_destroy_output(&kGumboDefaultOptions, output); }
};

QString tagName(const GumboNode* node)
{
    const GumboElement& e = node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(e.tag));
    // Tags gumbo does not know, such as en-media, have no enum value, so the name comes from the
    // source text with its angle brackets stripped. Example: "<en-media/>" gives "en-media/", cut
    // at the first space, the "/" removed and lower-cased to "en-media".
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    QString name = QString::fromUtf8(piece.data, static_cast<qsizetype>(piece.length));
    return name.section(u' ', 0, 0).remove(u'/').toLower();
}

QString attribute(const GumboNode* node, const char* name)
{
    // An absent attribute answers an empty string, so callers cannot tell it from an empty value.
    const GumboAttribute* a = gumbo_get_attribute(&node->v.element.attributes, name);
    return a ? QString::fromUtf8(a->value) : QString();
}

// Elements in this set are set off by blank lines in replacement; unlisted elements without their
// own rule pass their content through inline.
bool isBlock(const QString& tag)
{
    static const QStringList blocks = {
        u"address"_s,    u"article"_s, u"aside"_s,  u"audio"_s, u"blockquote"_s, u"body"_s,    u"canvas"_s,
        u"center"_s,     u"dd"_s,      u"dir"_s,    u"div"_s,   u"dl"_s,         u"dt"_s,      u"fieldset"_s,
        u"figcaption"_s, u"figure"_s,  u"footer"_s, u"form"_s,  u"frameset"_s,   u"h1"_s,      u"h2"_s,
        u"h3"_s,         u"h4"_s,      u"h5"_s,     u"h6"_s,    u"header"_s,     u"hgroup"_s,  u"hr"_s,
        u"html"_s,       u"isindex"_s, u"li"_s,     u"main"_s,  u"menu"_s,       u"nav"_s,     u"noframes"_s,
        u"noscript"_s,   u"ol"_s,      u"output"_s, u"p"_s,     u"pre"_s,        u"section"_s, u"table"_s,
        u"tbody"_s,      u"td"_s,      u"tfoot"_s,  u"th"_s,    u"thead"_s,      u"tr"_s,      u"ul"_s};
    return blocks.contains(tag);
}

// Markdown that plain text would otherwise start, escaped as the usual converters do.
QString escapeText(QString text)
{
    // Replacements: "\N" is a capture, any other backslash is literal.
    static const QList<std::pair<QRegularExpression, QString>> escapes = {
        {QRegularExpression(u"\\\\"_s), u"\\\\"_s},
        {QRegularExpression(u"\\*"_s), u"\\*"_s},
        {QRegularExpression(u"^-"_s), u"\\-"_s},
        {QRegularExpression(u"^\\+ "_s), u"\\+ "_s},
        {QRegularExpression(u"^(=+)"_s), u"\\\\1"_s},
        {QRegularExpression(u"^(#{1,6}) "_s), u"\\\\1 "_s},
        {QRegularExpression(u"`"_s), u"\\`"_s},
        {QRegularExpression(u"^~~~"_s), u"\\~~~"_s},
        {QRegularExpression(u"\\["_s), u"\\["_s},
        {QRegularExpression(u"\\]"_s), u"\\]"_s},
        {QRegularExpression(u"^>"_s), u"\\>"_s},
        {QRegularExpression(u"_"_s), u"\\_"_s},
        {QRegularExpression(u"^(\\d+)\\. "_s), u"\\1\\. "_s},
    };
    // The rules run in list order; the backslash rule comes first so the backslashes added by
    // later rules are not escaped again. The "^" patterns have no multiline option and match only
    // at the start of one node's text. Example: "1. go *now*" becomes "1\. go \*now\*".
    for (const auto& [pattern, replacement] : escapes)
        text.replace(pattern, replacement);
    return text;
}

qsizetype countLeading(const QString& s, QChar c)
{
    qsizetype n = 0;
    while (n < s.size() && s.at(n) == c)
        ++n;
    return n;
}

qsizetype countTrailing(const QString& s, QChar c)
{
    qsizetype n = 0;
    while (n < s.size() && s.at(s.size() - 1 - n) == c)
        ++n;
    return n;
}

// Line breaks removed from both ends. Counted by hand here and below: a pattern such as "\n+$" is
// retried from every break of a long run, quadratic time on a page of blank lines.
void trimLineBreaks(QString& s)
{
    s.chop(countTrailing(s, u'\n'));
    s.remove(0, countLeading(s, u'\n'));
}

// Appends a piece: the line breaks where they meet are merged into the larger of the two, at most
// one blank line.
void join(QString& output, const QString& piece)
{
    const qsizetype trailing = countTrailing(output, u'\n');
    const qsizetype leading = countLeading(piece, u'\n');
    output.chop(trailing);
    // Example: output "a\n" and piece "\n\n\nb" give trailing 1 and leading 3, merged into two
    // breaks: "a\n\nb". With an empty output the piece's leading breaks, capped at two, stay until
    // run strips them at the end.
    output += QString(std::min<qsizetype>(std::max(trailing, leading), 2), u'\n');
    output += QStringView(piece).mid(leading);
}

// Inline delimiters go inside the text's own leading and trailing blanks.
QString wrapInline(const QString& content, const QString& open, const QString& close)
{
    // Example: " bold " with "**" gives " **bold** ". Blank-only content becomes a single space
    // and empty content stays empty, so no empty "****" pair is written.
    const QString trimmed = content.trimmed();
    if (trimmed.isEmpty())
        return content.isEmpty() ? QString() : u" "_s;
    const QString before = content.front().isSpace() ? u" "_s : QString();
    const QString after = content.back().isSpace() ? u" "_s : QString();
    return before + open + trimmed + close + after;
}

// All text below a node, as it is (for code).
QString textContent(const GumboNode* root)
{
    QString text;
    std::vector<const GumboNode*> stack{root};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector& children = node->v.element.children;
            // Children are pushed last first so the next pop takes the first child, keeping
            // document order.
            for (unsigned i = children.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
        } else if (node->type != GUMBO_NODE_COMMENT && node->type != GUMBO_NODE_DOCUMENT) {
            // Text, whitespace and CDATA nodes add their text unchanged, with no blank collapsing
            // or escaping; comments add nothing.
            text += QString::fromUtf8(node->v.text.text);
        }
    }
    return text;
}

QString codeFence(const QString& code)
{
    // Only backtick runs at the start of a line could close a fence, so only those count. Example:
    // code with a line "````x" gives a fence of five backticks; code with none gives three.
    static const QRegularExpression runs(u"^`{3,}"_s, QRegularExpression::MultilineOption);
    qsizetype size = 3;
    for (auto it = runs.globalMatch(code); it.hasNext();)
        size = std::max(size, it.next().capturedLength() + 1);
    return QString(size, u'`');
}

QString inlineCode(const QString& code)
{
    static const QRegularExpression ticks(u"`+"_s);
    qsizetype longest = 0;
    for (auto it = ticks.globalMatch(code); it.hasNext();)
        longest = std::max(longest, it.next().capturedLength());
    // The delimiter is one backtick longer than the longest run inside. Example: "a`b" becomes "``
    // a`b ``"; the spaces keep a backtick at either end of the code from joining the delimiter.
    const QString delimiter(longest + 1, u'`');
    const QString pad = longest > 0 ? u" "_s : QString();
    return delimiter + pad + code + pad + delimiter;
}

const GumboNode* nextElementSibling(const GumboNode* node)
{
    if (!node->parent)
        return nullptr;
    const GumboVector& siblings = node->parent->v.element.children;
    // Text and whitespace siblings are passed over, so the blank text between two li elements does
    // not hide the second one.
    for (unsigned i = static_cast<unsigned>(node->index_within_parent) + 1; i < siblings.length; ++i) {
        const auto* s = static_cast<const GumboNode*>(siblings.data[i]);
        if (s->type == GUMBO_NODE_ELEMENT)
            return s;
    }
    return nullptr;
}

// Counts only element siblings before the node, from zero, to number ordered list items; the node
// must have a parent.
int indexAmongElements(const GumboNode* node)
{
    int index = 0;
    const GumboVector& siblings = node->parent->v.element.children;
    for (unsigned i = 0; i < static_cast<unsigned>(node->index_within_parent); ++i) {
        if (static_cast<const GumboNode*>(siblings.data[i])->type == GUMBO_NODE_ELEMENT)
            ++index;
    }
    return index;
}

struct Converter
{
    bool evernote;

    bool skipped(const GumboNode* node, const QString& tag) const
    {
        // Skipped elements are dropped with all their content: script, style, head, template, and
        // an img or table whose class contains page-cover-image or properties.
        if (tag == u"script"_s || tag == u"style"_s || tag == u"head"_s || tag == u"template"_s)
            return true;
        if (tag == u"img"_s && attribute(node, "class").contains(u"page-cover-image"_s))
            return true;
        return tag == u"table"_s && attribute(node, "class").contains(u"properties"_s);
    }

    // What an element becomes, given the Markdown of its children.
    QString replacement(const GumboNode* node, const QString& tag, QString content) const
    {
        if (evernote) {
            if (tag == u"en-todo"_s)
                return (attribute(node, "checked") == u"true"_s ? u"- [x] "_s : u"- [ ] "_s) + content;
            if (tag == u"en-media"_s)
                return u"`[image (not imported)]`"_s;
            if (tag == u"en-crypt"_s)
                return u"`[encrypted block (not imported)]`"_s;
        }
        // Example: an h3 with content " Notes " becomes "\n\n### Notes\n\n".
        if (tag.size() == 2 && tag.front() == u'h' && tag.back() >= u'1' && tag.back() <= u'6')
            return u"\n\n"_s + QString(tag.back().digitValue(), u'#') + u' ' + content.trimmed() + u"\n\n"_s;
        // The two spaces before the break make it a hard line break in Markdown.
        if (tag == u"br"_s)
            return u"  \n"_s;
        if (tag == u"hr"_s)
            return u"\n\n* * *\n\n"_s;
        if (tag == u"em"_s || tag == u"i"_s)
            return wrapInline(content, u"_"_s, u"_"_s);
        if (tag == u"strong"_s || tag == u"b"_s)
            return wrapInline(content, u"**"_s, u"**"_s);
        // Inline code ignores the converted content and reads the raw text below the node, so
        // nothing inside it is escaped.
        if (tag == u"code"_s)
            return inlineCode(textContent(node));
        // An anchor without href keeps only its text; otherwise <a href="u" title="t">x</a> gives
        // [x](u "t").
        if (tag == u"a"_s) {
            const QString href = attribute(node, "href");
            if (href.isEmpty())
                return content;
            const QString title = attribute(node, "title");
            return u'[' + content.trimmed() + u"]("_s + href +
                   (title.isEmpty() ? QString() : u" \""_s + title + u'"') + u')';
        }
        if (tag == u"img"_s) {
            const QString src = attribute(node, "src");
            // An image without src leaves nothing behind.
            if (src.isEmpty())
                return {};
            const QString title = attribute(node, "title");
            return u"!["_s + attribute(node, "alt") + u"]("_s + src +
                   (title.isEmpty() ? QString() : u" \""_s + title + u'"') + u')';
        }
        if (tag == u"pre"_s) {
            QString language;
            const GumboVector& children = node->v.element.children;
            // The language is read only when the pre holds exactly one child and that is a code
            // element; "language-cpp" in its class puts "cpp" after the opening fence.
            if (children.length == 1) {
                const auto* code = static_cast<const GumboNode*>(children.data[0]);
                if (code->type == GUMBO_NODE_ELEMENT && code->v.element.tag == GUMBO_TAG_CODE) {
                    static const QRegularExpression languageClass(u"language-(\\S+)"_s);
                    language = languageClass.match(attribute(code, "class")).captured(1);
                }
            }
            QString code = textContent(node);
            // One trailing break is dropped because the closing fence goes on its own line anyway.
            if (code.endsWith(u'\n'))
                code.chop(1);
            const QString fence = codeFence(code);
            return u"\n\n"_s + fence + language + u'\n' + code + u'\n' + fence + u"\n\n"_s;
        }
        if (tag == u"blockquote"_s) {
            static const QRegularExpression lineStarts(u"^"_s, QRegularExpression::MultilineOption);
            // Breaks at both ends are trimmed first so the quote gains no empty "> " lines at its
            // edges; inner blank lines still get the "> " prefix.
            trimLineBreaks(content);
            content.replace(lineStarts, u"> "_s);
            return u"\n\n"_s + content + u"\n\n"_s;
        }
        if (tag == u"ul"_s || tag == u"ol"_s) {
            // A list that is the last element inside an li follows the item text after a single
            // break, staying part of that item; any other list is set off by blank lines.
            const bool nested = node->parent && node->parent->type == GUMBO_NODE_ELEMENT &&
                                node->parent->v.element.tag == GUMBO_TAG_LI;
            if (nested && !nextElementSibling(node))
                return u'\n' + content;
            return u"\n\n"_s + content + u"\n\n"_s;
        }
        if (tag == u"li"_s) {
            // Leading breaks go, trailing ones shrink to one, and every inner line is indented
            // four spaces so continuation lines and nested lists stay inside the item.
            content.remove(0, countLeading(content, u'\n'));
            if (const qsizetype breaks = countTrailing(content, u'\n')) {
                content.chop(breaks);
                content += u'\n';
            }
            content.replace(u"\n"_s, u"\n    "_s);
            QString prefix = u"-   "_s;
            const GumboNode* list = node->parent;
            if (list && list->type == GUMBO_NODE_ELEMENT && list->v.element.tag == GUMBO_TAG_OL) {
                bool ok = false;
                const int start = attribute(list, "start").toInt(&ok);
                // Example: in an ol with start="3", the second li element gets "4.  "; without a
                // numeric start numbering begins at 1. Bullets use "-   " so item text starts at
                // the same column.
                prefix = QString::number((ok ? start : 1) + indexAmongElements(node)) + u".  "_s;
            }
            // A break is added only when another element follows and the content does not already
            // end with one.
            const bool more = nextElementSibling(node) && !content.endsWith(u'\n');
            return prefix + content.trimmed() + (more ? u"\n"_s : QString());
        }
        if (isBlock(tag))
            return u"\n\n"_s + content.trimmed() + u"\n\n"_s;
        return content;
    }

    QString run(const GumboNode* body) const
    {
        struct Frame
        {
            const GumboNode* node;
            QString tag;
            unsigned next = 0;
            QString content;
        };
        std::vector<Frame> stack;
        // The body frame is the root: its gathered content is the result as is, never passed to
        // replacement, so body is not wrapped like other block elements.
        stack.push_back(Frame{body, u"body"_s, 0, {}});
        QString result;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const GumboVector& children = frame.node->v.element.children;
            // Each pass either takes the frame's next child or, once none is left, closes the
            // frame.
            if (frame.next < children.length) {
                const auto* child = static_cast<const GumboNode*>(children.data[frame.next++]);
                if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
                    const QString tag = tagName(child);
                    if (skipped(child, tag))
                        continue;
                    // Code blocks and en-crypt are taken whole when their element closes.
                    if (tag == u"pre"_s || tag == u"code"_s || (evernote && tag == u"en-crypt"_s)) {
                        // These elements are not descended into; replacement reads their text from
                        // the node itself, so their content argument is empty.
                        join(frame.content, replacement(child, tag, {}));
                        continue;
                    }
                    stack.push_back(Frame{child, tag, 0, {}});
                } else if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE ||
                           child->type == GUMBO_NODE_CDATA) {
                    static const QRegularExpression blanks(u"\\s+"_s);
                    QString text = QString::fromUtf8(child->v.text.text);
                    // Runs of blanks become one space, and a leading space is dropped when the
                    // frame's text is empty or already ends in a blank. Example: nodes "a " and "
                    // b" give "a b".
                    text.replace(blanks, u" "_s);
                    // One space where two runs of blanks meet across nodes.
                    if (text.startsWith(u' ') && (frame.content.isEmpty() || frame.content.back().isSpace()))
                        text.remove(0, 1);
                    if (!text.isEmpty())
                        join(frame.content, escapeText(text));
                }
                continue;
            }
            // The frame is moved out before pop_back because the reference into the vector dangles
            // once its element is removed.
            Frame done = std::move(frame);
            stack.pop_back();
            const QString piece =
                stack.empty() ? done.content : replacement(done.node, done.tag, done.content);
            if (stack.empty())
                result = piece;
            else
                join(stack.back().content, piece);
        }
        // The leading pattern is anchored and matches once; trailing blanks are counted by hand
        // for the reason given above trimLineBreaks.
        static const QRegularExpression leadingBreaks(u"^[\\t\\r\\n]+"_s);
        result.remove(leadingBreaks);
        qsizetype end = result.size();
        while (end > 0 && result.at(end - 1).isSpace())
            --end;
        result.truncate(end);
        return result;
    }
};

// gumbo's root is the html element, and body is searched for among its direct children only.
const GumboNode* findBody(const GumboNode* root)
{
    if (root->type != GUMBO_NODE_ELEMENT)
        return nullptr;
    const GumboVector& children = root->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY)
            return child;
    }
    return nullptr;
}

} // namespace

std::optional<QString> htmlToMarkdown(const QString& html, bool evernoteRules)
{
    QString source = html;
    if (evernoteRules) {
        // Evernote writes these as empty XML elements; HTML would nest the following text inside.
        static const QRegularExpression selfClosed(u"<(en-todo|en-media)(\\b[^>]*?)/>"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
        source.replace(selfClosed, u"<\\1\\2></\\1>"_s);
    }
    // The depth is estimated before parsing, since parsing would already build the deep tree that
    // is later freed recursively.
    if (!shallowEnough(source))
        return std::nullopt;
    const QByteArray utf8 = source.toUtf8();
    std::unique_ptr<GumboOutput, OutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), static_cast<size_t>(utf8.size())));
    // No output or no root answers nothing; a document without a body answers an empty string
    // instead.
    if (!output || !output->root)
        return std::nullopt;
    const GumboNode* body = findBody(output->root);
    if (!body)
        return QString();
    return Converter{evernoteRules}.run(body);
}

} // namespace penlet::transfer
