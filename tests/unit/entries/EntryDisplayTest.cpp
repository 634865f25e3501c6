/*
 * Tests the helpers that shape entries for display: cutting long text, title and subtitle
 * fallbacks, the accessible label, the weekday/day badge, the note icon catalogue and the trash
 * retention texts. The limits come from LIST_ROW_TEXT_LIMITS and CARD_TEXT_LIMITS, and the cases
 * pin some of their values: 80 for card titles and list subtitles, and at least 120 for card
 * subtitles.
 */
#include "core/entries/EntryDisplay.h"
#include "core/entries/NoteIcons.h"
#include "core/entries/TrashRetention.h"

#include "support/QtPrinters.h"
#include "ZoneExpectation.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace penlet::entries;

namespace {

// Text up to the limit is kept whole; longer text keeps the first limit characters and gains
// "...". The limit counts UTF-16 units, so in "ab😀cd" the emoji takes units 2 and 3, a limit of 3
// gives "ab...", and a limit of 4 keeps the emoji.
TEST(EntryDisplay, CutsLongTextsAfterTheLimit)
{
    const QString sixty(60, u'a');
    const struct
    {
        QString text;
        int limit;
        QString expected;
    } cases[] = {
        {sixty, 60, sixty},
        {sixty + u'b', 60, sixty + u"..."_s},
        {u"short"_s, 60, u"short"_s},
        {u""_s, 60, u""_s},
        {u"abcdef"_s, 3, u"abc..."_s},
        // An emoji straddling the cut is dropped whole, not halved.
        {u"ab\U0001F600cd"_s, 3, u"ab..."_s},
        {u"ab\U0001F600cd"_s, 4, u"ab\U0001F600..."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(truncateForDisplay(c.text, c.limit), c.expected);
    }
}

TEST(EntryDisplay, TitleSubtitleAndAccessibleLabel)
{
    // An empty title falls back to "Untitled"; an empty subtitle stays empty.
    EXPECT_EQ(displayTitle(QString(), LIST_ROW_TEXT_LIMITS.title), u"Untitled"_s);
    EXPECT_EQ(displayTitle(QString(81, u'x'), CARD_TEXT_LIMITS.title), QString(80, u'x') + u"..."_s);
    EXPECT_EQ(displaySubtitle(QString(81, u'y'), LIST_ROW_TEXT_LIMITS.subtitle),
              QString(80, u'y') + u"..."_s);
    EXPECT_EQ(displaySubtitle(QString(120, u'y'), CARD_TEXT_LIMITS.subtitle), QString(120, u'y'));
    EXPECT_TRUE(displaySubtitle(QString(), CARD_TEXT_LIMITS.subtitle).isEmpty());

    // Title and subtitle are joined with ". ", and the separator is dropped when the subtitle is
    // empty.
    EXPECT_EQ(entryAccessibleLabel(u"Groceries"_s, u"Milk and eggs"_s), u"Groceries. Milk and eggs"_s);
    EXPECT_EQ(entryAccessibleLabel(u"Untitled"_s, QString()), u"Untitled"_s);
}

TEST(EntryDisplay, DayBadge)
{
    const struct
    {
        QString date;
        QString weekday;
        QString day;
    } cases[] = {
        {u"2024-05-14"_s, u"TUE"_s, u"14"_s}, {u"2024-05-05T10:00:00"_s, u"SUN"_s, u"5"_s},
        {u"2024-05-06"_s, u"MON"_s, u"6"_s},  {u"not a date"_s, u"-"_s, u"-"_s},
        {QString(), u"-"_s, u"-"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toStdString());
        // The weekday is three capital letters and the day has no leading zero ("5", not "05"); an
        // unreadable or empty date gives "-" in both fields.
        const DayBadge badge = entryDayBadge(c.date);
        EXPECT_EQ(badge.weekday, c.weekday);
        EXPECT_EQ(badge.day, c.day);
    }

    const std::optional<QString> expected = forCurrentZone({
        {u"UTC"_s, u"TUE 14"_s},
        {u"Asia/Tokyo"_s, u"WED 15"_s},
        {u"America/Los_Angeles"_s, u"TUE 14"_s},
    });
    if (!expected)
        GTEST_SKIP() << "no expectation for TZ=" << currentZone().toStdString();
    // A Z timestamp is badged by its local day: 23:30Z on the 14th is Wednesday the 15th in Tokyo.
    const DayBadge late = entryDayBadge(u"2024-05-14T23:30:00.000Z"_s);
    EXPECT_EQ(late.weekday + u' ' + late.day, *expected);
}

TEST(NoteIcons, CatalogueInOrder)
{
    const QStringList expected = {
        u"file-text:Document"_s,
        u"star:Star"_s,
        u"heart:Heart"_s,
        u"bookmark:Bookmark"_s,
        u"flag:Flag"_s,
        u"zap:Idea"_s,
        u"briefcase:Work"_s,
        u"home:Home"_s,
        u"coffee:Coffee"_s,
        u"music:Music"_s,
        u"camera:Camera"_s,
        u"gift:Gift"_s,
        u"globe:Travel"_s,
        u"book:Book"_s,
        u"check-circle:Done"_s,
        u"alert-circle:Important"_s,
        u"tag:Tag"_s,
        u"hash:Hash"_s,
        u"code:Code"_s,
        u"search:Search"_s,
    };
    QStringList actual;
    // Compared as one ordered list, so reordering the catalogue fails the test just as renaming an
    // icon would.
    for (const NoteIcon& icon : NOTE_ICONS)
        actual.append(icon.name + u':' + icon.label);
    EXPECT_EQ(actual, expected);

    // An empty icon name falls back to "file-text", the first catalogue entry; a known name comes
    // back unchanged.
    EXPECT_EQ(noteIconGlyph(QString()), u"file-text"_s);
    EXPECT_EQ(noteIconGlyph(u"zap"_s), u"zap"_s);
}

TEST(TrashRetention, NoticeTexts)
{
    EXPECT_EQ(TRASH_RETENTION_DAYS, 30);
    // Both texts embed the 30-day value of TRASH_RETENTION_DAYS.
    EXPECT_EQ(trashRetentionNotice(), u"Items in Trash are permanently deleted after 30 days."_s);
    EXPECT_EQ(moveToTrashConfirmationText(),
              u"You can restore it from Trash within 30 days. After that it's permanently deleted."_s);
}

} // namespace
