// The search palette inside the frame, over a real database and index: finding by prefix and
// near miss, the keyboard, closing, the locked state and how it looks.

#include "Find.h"
#include "core/search/SearchService.h"
#include "core/shell/PaneLayoutStore.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "support/OpenStore.h"
#include "ui/frame/RootFrame.h"
#include "ui/search/InstallSearchPalette.h"
#include "ui/search/SearchPalette.h"
#include "ui/search/SearchResultRow.h"
#include "ui/theme/ThemeService.h"

#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

// Builds a real RootFrame over the open store from OpenStore and installs the search palette with
// a SearchService bound to localDb and its own thread pool. Each test drives the palette only
// through the frame: it opens it, types into the field and reads the rows. Members are initialised
// in declaration order, so pool exists before search takes a reference to it. The frame is created
// only in SetUp, after the base SetUp has run. TearDown drops the frame while search, pool and the
// store are still alive.
class SearchPaletteTest : public test::OpenStore
{
protected:
    QThreadPool pool;
    search::SearchService search{localDb, pool};
    ThemeService theme{preferences};
    shell::PaneLayoutStore panes{preferences};
    std::unique_ptr<RootFrame> frame;

    void SetUp() override
    {
        OpenStore::SetUp();
        // The frame comes after the base SetUp, so the palette context is built over the prepared
        // store and app state.
        frame = std::make_unique<RootFrame>(panes);
        installSearchPalette(*frame, SearchPaletteContext{search, app, localDb});
        // A fixed size keeps the palette layout, and the screenshots taken of it, the same on
        // every run.
        frame->resize(1000, 700);
        frame->show();
    }
    void TearDown() override { frame.reset(); }

    QString add(const QString& type, const QString& body)
    {
        // Copies of the key and a pointer to the clock are captured by value, so the database
        // lambda reads no fixture members directly.
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        // Only journal entries get a date, and it is a fixed one. Any other type is created with
        // no date.
        const std::optional<QString> date =
            type == u"journal" ? std::optional<QString>(u"2026-12-01"_s) : std::nullopt;
        const QString id = onDb([=](bridge::Connection& db) {
            // The entry is created and its body saved under the same key in one database call, so
            // the returned id always has a body.
            const store::EntryRecord entry = store::createEntry(db, *c, date, type, key);
            store::saveEntryBody(db, *c, entry.id, body, key);
            return entry.id;
        });
        // Each entry is one simulated second later than the one before, so creation and edit times
        // are distinct and increase in the order entries were added.
        clock.advanceMs(1000);
        return id;
    }

    // The cast yields null if the frame has no palette or the widget is of another type; searchFor
    // asserts on that.
    SearchPalette* palette() const { return qobject_cast<SearchPalette*>(frame->searchPalette()); }
    // The field is looked up by name on every call, so it stays null until the palette has built
    // it.
    QLineEdit* field() const { return test::findByName<QLineEdit>(frame.get(), u"Search notes"_s); }

    // Opens the palette, types `text` and waits for the index and the snippets of the results.
    void searchFor(const QString& text)
    {
        frame->setSearchOpen(true);
        ASSERT_TRUE(palette());
        // Typing before the field has focus could lose keys, so the wait comes before keyClicks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return field() && field()->hasFocus(); }));
        QTest::keyClicks(field(), text);
        // All three conditions are needed: the index must be ready, the palette must have left its
        // indexing message, and the snippets of the shown rows must have finished loading.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return search.isReady() && palette()->stateText() != u"Indexing notes\u2026" && !palette()->readingSnippets();
        }));
    }

    QStringList titles() const
    {
        // The titles come back in row order, and the list is empty when there are no rows.
        QStringList out;
        for (const SearchResultRow* row : palette()->rows())
            out.append(row->shownTitle());
        return out;
    }
};

TEST_F(SearchPaletteTest, FindsByPrefixAndNearMiss)
{
    // The tag term sits in the body, not the title, so "alp" can only match through the tag.
    add(u"note"_s, u"# Project plan\nMilestones for #work/alpha"_s);
    add(u"note"_s, u"# Meeting notes\nWho said what"_s);
    add(u"note"_s, u"# Groceries\nMilk and bread"_s);
    const struct
    {
        QString query;
        QStringList titles;
    } cases[] = {
        {u"proj"_s, {u"Project plan"_s}},      // prefix of a title word
        {u"alp"_s, {u"Project plan"_s}},       // prefix of a tag term
        {u"meetng"_s, {u"Meeting notes"_s}},   // one letter missing
        {u"zebra"_s, {}},
    };
    // Each case opens the palette, searches and closes it again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        searchFor(c.query);
        EXPECT_EQ(titles(), c.titles);
        // The state line is empty whenever there are rows, and it reads "No results." only when
        // there are none.
        EXPECT_EQ(palette()->stateText(), c.titles.isEmpty() ? u"No results."_s : QString());
        if (!c.titles.isEmpty()) {
            // The first row is selected without any key being pressed.
            EXPECT_EQ(palette()->selectedRow(), 0);
            // Each result row has a control named "Open " followed by its title.
            EXPECT_TRUE(test::findByName(frame.get(), u"Open "_s + c.titles.first()));
        }
        // Queued events run after closing, so the close has finished before the next case opens
        // the palette.
        frame->setSearchOpen(false);
        QCoreApplication::processEvents();
    }
}

TEST_F(SearchPaletteTest, ArrowsStopAtTheEndsAndEnterOpensTheSelection)
{
    const QString journal = add(u"journal"_s, u"# Walk by the river\nCold river, warm tea"_s);
    const QString note = add(u"note"_s, u"# River facts\nThe river is long"_s);
    searchFor(u"river"_s);
    // Both entries match "river". Their order is not asserted, so later steps read the chosen row
    // back instead of assuming it.
    ASSERT_EQ(palette()->rows().size(), 2);
    // Up from row 0 stays at 0. Two Downs from 0 stop at 1, the last of 2 rows.
    QTest::keyClick(field(), Qt::Key_Up);
    EXPECT_EQ(palette()->selectedRow(), 0);
    QTest::keyClick(field(), Qt::Key_Down);
    QTest::keyClick(field(), Qt::Key_Down);
    EXPECT_EQ(palette()->selectedRow(), 1);
    const search::SearchResult chosen = palette()->rows().at(1)->result();
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_FALSE(frame->searchOpen());
    // Enter both closes the palette and navigates: a journal entry opens under Journal and a note
    // under Notes.
    const bool isJournal = chosen.id == journal;
    EXPECT_TRUE(isJournal || chosen.id == note);
    EXPECT_EQ(frame->location(),
              shell::entryLocation(isJournal ? shell::Section::Journal : shell::Section::Notes, chosen.id));
}

TEST_F(SearchPaletteTest, FollowsChangesWhileOpen)
{
    add(u"note"_s, u"# River facts"_s);
    const QString later = add(u"note"_s, u"# Lakes"_s);
    searchFor(u"river"_s);
    EXPECT_EQ(titles(), QStringList{u"River facts"_s});
    // The body of "Lakes" is changed directly in the database, behind the palette's back.
    onDb([this, later](bridge::Connection& db) {
        store::saveEntryBody(db, clock, later, u"# Lakes\nFed by a river"_s, keyBytes);
        return 0;
    });
    // The refresh resumes on this thread: wait with the event loop running.
    const QFuture<void> refreshing = search.refresh(std::make_shared<const crypto::MasterKey>(app.masterKey()->clone()));
    // qWaitFor keeps the event loop running, which the refresh needs in order to complete on this
    // thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshing.isFinished(); }));
    // The rows are expected to refresh after the sync version is bumped. Once "Lakes" now matches,
    // there are two titles.
    app.bumpSyncVersion();
    EXPECT_EQ(titles().size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !palette()->readingSnippets(); }));
    // "River facts" has a title only, so its snippet is empty. Adding the two snippets therefore
    // gives "Fed by a river" in either row order.
    EXPECT_EQ(palette()->rows().last()->snippet() + palette()->rows().first()->snippet(), u"Fed by a river"_s);
}

TEST_F(SearchPaletteTest, EscapeAndTheBackdropClose)
{
    frame->setSearchOpen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field() && field()->hasFocus(); }));
    // With no rows, Enter has nothing to open and the palette stays open.
    QTest::keyClick(field(), Qt::Key_Return); // nothing to open
    EXPECT_TRUE(frame->searchOpen());
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(frame->searchOpen());

    frame->setSearchOpen(true);
    QWidget* backdrop = test::findByName(frame.get(), u"Close search"_s);
    ASSERT_TRUE(backdrop);
    // The click lands 20 px in from the bottom-left corner of the 1000×700 frame, which is on the
    // backdrop and outside the card.
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(20, frame->height() - 20));
    EXPECT_FALSE(frame->searchOpen());
}

TEST_F(SearchPaletteTest, WithoutAKeyAsksToSignInAndBuildsNothing)
{
    add(u"note"_s, u"# Project plan"_s);
    // An empty master key stands for the locked state.
    app.setMasterKey(crypto::MasterKey());
    frame->setSearchOpen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field() && field()->hasFocus(); }));
    QTest::keyClicks(field(), u"proj"_s);
    EXPECT_EQ(palette()->stateText(), u"Sign in to search."_s);
    // The index is neither built nor being built while locked, and no rows appear.
    EXPECT_FALSE(search.isReady() || search.isBuilding());
    EXPECT_TRUE(palette()->rows().isEmpty());
}

TEST_F(SearchPaletteTest, Screenshots)
{
    add(u"journal"_s, u"# Morning pages\nWoke early and wrote about the garden project before work."_s);
    // The run of 200 'x' characters makes one snippet much longer than the row can show.
    add(u"note"_s, u"# Garden project\nRaised beds along the south fence, tomatoes and basil. " + QString(200, u'x')
                       + u" #home/garden"_s);
    // A note with only a title gives a row with no snippet.
    add(u"note"_s, u"# Garden"_s);
    for (const bool light : {true, false}) {
        theme.state().setThemeMode(light ? shell::ThemePreference::Light : shell::ThemePreference::Dark);
        searchFor(u"garden"_s);
        ASSERT_EQ(palette()->rows().size(), 3);
        // Moving the selection to row 1 means the shot shows a row other than the default one
        // selected.
        QTest::keyClick(field(), Qt::Key_Down);
        // The shot waits until the card no longer has a graphics effect, so the image is taken
        // without it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return palette()->findChild<QWidget*>(u"searchCard"_s)->graphicsEffect() == nullptr; }));
        frame->grab().save(test::artifactPath(light ? u"search-palette-light.png"_s : u"search-palette-dark.png"_s));
        frame->setSearchOpen(false);
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace penlet::ui
