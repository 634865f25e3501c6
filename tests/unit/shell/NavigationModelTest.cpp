/*
 * Tests NavigationModel, which holds the current Location and a back history and runs every
 * requested location through the route and surface redirects. It follows a bound FeatureSwitches
 * for which surfaces are enabled. Once an AppStore is bound, the search and others-sheet flags
 * live in that store. QSignalSpy counts notifications, so the tests also pin how many signals each
 * change sends.
 */
#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/shell/AppStore.h"
#include "core/shell/FeatureSwitches.h"
#include "core/shell/NavigationModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

QString at(const NavigationModel& model)
{
    return model.location().toString();
}

// Every location passes the same redirects, whichever way it was asked for.
TEST(NavigationModel, RedirectsEveryRequestedLocation)
{
    struct Case
    {
        const char* requested;
        bool journal;
        bool notes;
        bool loaded;
        const char* shown;
    };
    // Surface redirects wait for the switches to be loaded. In the unloaded row the journal is
    // disabled, yet its location stays. Trash and unknown paths are never moved by a disabled
    // surface.
    const Case cases[] = {
        {"/journal?id=a", true, true, true, "/journal?id=a"},
        {"/others", true, true, true, "/notes"},
        {"/journal?id=a", false, true, true, "/notes"},
        {"/journal?view=calendar", false, true, false, "/journal?view=calendar"}, // switches not read yet
        {"/notes?tag=work&id=b", true, false, true, "/journal"},
        {"/others", true, false, true, "/journal"},
        {"/trash?id=c", false, true, true, "/trash?id=c"},
        {"/nowhere", false, true, true, "/nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        // Each case builds fresh storage, switches and model, so a disabled flag from one row
        // cannot leak into the next.
        MemoryPreferenceStorage storage;
        FeatureSwitches switches(storage, systemClock());
        if (c.loaded)
            switches.load();
        if (!c.journal)
            switches.setJournalEnabled(false);
        if (!c.notes)
            switches.setNotesEnabled(false);
        NavigationModel model;
        model.setFeatureSwitches(&switches);
        QSignalSpy announced(&model, &NavigationModel::locationChanged);
        // Exactly one locationChanged arrives, carrying the redirected location rather than the
        // requested one.
        model.setLocation(Location::parse(QString::fromLatin1(c.requested)));
        EXPECT_EQ(at(model), QString::fromLatin1(c.shown));
        ASSERT_EQ(announced.size(), 1);
        EXPECT_EQ(announced[0][0].value<Location>().toString(), QString::fromLatin1(c.shown));

        // Pushing goes through the same redirects as replacing.
        model.pushLocation(Location::parse(QString::fromLatin1(c.requested)));
        EXPECT_EQ(at(model), QString::fromLatin1(c.shown));
    }
}

TEST(NavigationModel, HistoryStepsOnlyOnPush)
{
    // A new model starts at /journal with no history to go back to.
    NavigationModel model;
    EXPECT_EQ(at(model), QStringLiteral("/journal"));
    EXPECT_FALSE(model.canGoBack());
    model.setLocation(Location::parse(QStringLiteral("/notes?id=a")));
    model.pushLocation(Location::parse(QStringLiteral("/trash")));
    model.pushLocation(Location::parse(QStringLiteral("/settings")));
    // setLocation replaced the top entry without adding history, so the history is /notes?id=a,
    // /trash, /pinned.
    model.setLocation(Location::parse(QStringLiteral("/pinned"))); // replaces /settings

    QSignalSpy announced(&model, &NavigationModel::locationChanged);
    model.goBack();
    EXPECT_EQ(at(model), QStringLiteral("/trash"));
    model.goBack();
    EXPECT_EQ(at(model), QStringLiteral("/notes?id=a"));
    EXPECT_FALSE(model.canGoBack());
    model.goBack(); // nothing left: stays, says nothing
    EXPECT_EQ(at(model), QStringLiteral("/notes?id=a"));
    // Only the two real steps back announced a change; the third call at the bottom sent nothing.
    EXPECT_EQ(announced.size(), 2);
}

TEST(NavigationModel, SwitchingASurfaceOffMovesAwayFromIt)
{
    MemoryPreferenceStorage storage;
    FeatureSwitches switches(storage, systemClock());
    NavigationModel model;
    QSignalSpy surfaces(&model, &NavigationModel::surfacesChanged);
    model.setFeatureSwitches(&switches);
    model.setLocation(Location::parse(QStringLiteral("/notes?tag=work")));

    // The enabled flags follow the switch at once, but the redirect waits for load.
    switches.setNotesEnabled(false); // not loaded yet: the tabs follow, the location stays
    EXPECT_EQ(at(model), QStringLiteral("/notes?tag=work"));
    EXPECT_FALSE(model.notesEnabled());

    switches.load(); // reads the stored "false"
    // After load the model leaves /notes?tag=work for the bare /journal, dropping the tag.
    EXPECT_EQ(at(model), QStringLiteral("/journal"));
    ASSERT_GE(surfaces.size(), 2);
    // surfacesChanged carries the journal flag first and the notes flag second.
    EXPECT_EQ(surfaces.last()[0].toBool(), true);
    EXPECT_EQ(surfaces.last()[1].toBool(), false);

    model.setFeatureSwitches(nullptr); // both on again, and the model no longer listens
    EXPECT_TRUE(model.journalEnabled());
    EXPECT_TRUE(model.notesEnabled());
    switches.setNotesEnabled(true);
    switches.setJournalEnabled(false);
    // With the switches detached, disabling the journal no longer moves the location.
    EXPECT_EQ(at(model), QStringLiteral("/journal"));
}

TEST(NavigationModel, FlagsLiveInTheStoreOnceBound)
{
    NavigationModel model;
    QSignalSpy search(&model, &NavigationModel::searchOpenChanged);
    QSignalSpy others(&model, &NavigationModel::othersSheetOpenChanged);
    model.setSearchOpen(true);
    // Setting the same value again emits nothing, so the count stays at one.
    model.setSearchOpen(true);
    EXPECT_TRUE(model.searchOpen());
    EXPECT_EQ(search.size(), 1);

    MemoryPreferenceStorage storage;
    AppStore store(storage);
    // Binding emits because the store's closed value replaces the model's open one.
    model.bindAppStore(&store); // the store's closed palette wins
    EXPECT_FALSE(model.searchOpen());
    EXPECT_EQ(search.size(), 2);

    model.setOthersSheetOpen(true);
    // After binding, the model's setter writes through to the store.
    EXPECT_TRUE(store.othersSheetOpen());
    EXPECT_TRUE(model.othersSheetOpen());
    store.setOthersSheetOpen(false); // another part of the interface closes it
    EXPECT_FALSE(model.othersSheetOpen());
    // One signal came from the model's own setter and one from the store's change.
    EXPECT_EQ(others.size(), 2);
    store.setSearchOpen(true);
    EXPECT_TRUE(model.searchOpen());
}

} // namespace
} // namespace penlet::shell
