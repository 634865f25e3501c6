/*
 * Tests extractNoteTitle and extractNoteSubtitle, which take a plain title from the first line of
 * a Markdown-like note body and a subtitle from the first later line that keeps any text once
 * markers are stripped. It also tests replaceFirstLineTitle, which rewrites that first line and
 * keeps its leading blanks and a valid heading marker.
 */
#include "core/entries/EntryTitles.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace penlet::entries;

namespace {

// An empty expected title or subtitle is written as {}, an empty QString.
struct TitleCase
{
    QString body;
    QString title;
    QString subtitle;
};

// Lines left empty after markers go, such as "# ", "- ", rules and code fences, are skipped when
// the subtitle is chosen. An image keeps its alt text, so "![](empty.png)" gives an empty title,
// while a link with empty text is left as written. Leading BOM, trailing no-break space and
// carriage returns are trimmed.
TEST(EntryTitles, TitleAndSubtitleOfBodies)
{
    const TitleCase cases[] = {
        {u"# Hello **world**"_s, u"Hello world"_s, {}},
        {u"- [x] task done"_s, u"task done"_s, {}},
        {u"1. [ ] numbered"_s, u"numbered"_s, {}},
        {u"3. [X] Done item"_s, u"Done item"_s, {}},
        {u"![img](a.png) text"_s, u"img text"_s, {}},
        {u"![](empty.png)"_s, {}, {}},
        {u"\nSecond line"_s, {}, u"Second line"_s},
        {u"Title\n\n---\n```js\ncode\n```"_s, u"Title"_s, u"code"_s},
        {u"Title\n# \nplain"_s, u"Title"_s, u"plain"_s},
        {u"Title\n***\n___\n   \n- \nReal *sub*"_s, u"Title"_s, u"Real sub"_s},
        {u"Title\n---\n\n```"_s, u"Title"_s, {}},
        // Single underscores pair up, even inside identifiers.
        {u"snake_case_name"_s, u"snakecasename"_s, {}},
        // Not heading markers: no blank after "#", or more than six of them.
        {u"#NoBlank"_s, u"#NoBlank"_s, {}},
        {u"####### seven"_s, u"####### seven"_s, {}},
        {u"###### six"_s, u"six"_s, {}},
        // Markers are removed in a fixed order, once each.
        {u"> - [x] quoted task"_s, u"quoted task"_s, {}},
        {u"- > bullet then quote"_s, u"> bullet then quote"_s, {}},
        {u"***both*** __strong__ _em_ ~~gone~~ ==mark== `code`"_s, u"both strong em gone mark code"_s, {}},
        {u"___three___ *one* ~~a~b~~"_s, u"three one ~~a~b~~"_s, {}},
        {u"[link](http://x.test) <https://a.test> <b>"_s, u"link https://a.test b"_s, {}},
        {u"[](http://x.test)"_s, u"[](http://x.test)"_s, {}},
        {u"  Title  \r\nSub\r"_s, u"Title"_s, u"Sub"_s},
        {u"\uFEFF# Imported\u00A0"_s, u"Imported"_s, {}},
        {QString(), {}, {}},
        {u""_s, {}, {}},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(extractNoteTitle(c.body), c.title);
        EXPECT_EQ(extractNoteSubtitle(c.body), c.subtitle);
    }
}

// The new title's line breaks and blank lines fold into single spaces and its ends are trimmed: "
// A\r\n\r\nB  " becomes "A B". A first line without a valid heading marker ("#Old", seven hashes,
// a quote) is replaced whole. An empty new title leaves "# ", and a "\r\n" after the first line
// becomes "\n".
TEST(EntryTitles, ReplaceFirstLineTitle)
{
    const struct
    {
        QString body;
        QString newTitle;
        QString expected;
    } cases[] = {
        {u"  ## Old title\nline two\nline three"_s, u"New\ntitle"_s,
         u"  ## New title\nline two\nline three"_s},
        {u"#Old\nrest"_s, u"New"_s, u"New\nrest"_s},
        {u""_s, u" New "_s, u"New"_s},
        {QString(), u"New"_s, u"New"_s},
        {u"# Old"_s, u"  A\r\n\r\nB  "_s, u"# A B"_s},
        {u"# Old\nrest"_s, u""_s, u"# \nrest"_s},
        {u"> **quoted** old\nrest"_s, u"New"_s, u"New\nrest"_s},
        {u"####### seven\nx"_s, u"New"_s, u"New\nx"_s},
        // The marker is looked for on the first line only, never across the line break.
        {u"#\n# body"_s, u"New"_s, u"New\n# body"_s},
        {u"Old\r\n\nrest"_s, u"New"_s, u"New\n\nrest"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(replaceFirstLineTitle(c.body, c.newTitle), c.expected);
    }
}

} // namespace
