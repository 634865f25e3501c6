/*
 * Table tests for the shell's location handling. Location::parse splits a path and query, and free
 * functions read one parameter each or build a new Location with parameters in a fixed order.
 * applyRouteRules sends a location elsewhere according to a RouteContext of session flags.
 * surfaceRedirect optionally moves it off a surface that is switched off. Each row runs under
 * SCOPED_TRACE, so a failure names its row.
 */
#include "core/shell/Location.h"

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

TEST(Location, ParseWriteAndSelection)
{
    struct Row
    {
        const char* text;
        Section section;
        const char* id;
        const char* tag;
        const char* view;
    };
    // The rows pin the readers' fallbacks. An unknown view such as "week" reads as "list". A
    // deeper path such as /notes/deep still counts as Notes. An unknown path counts as Journal. A
    // tag outside Notes reads as empty. The escaped slash in "work%2Fplans" reads back as
    // "work/plans".
    const Row rows[] = {
        {"/journal", Section::Journal, "", "", "list"},
        {"/journal?id=a1&view=calendar", Section::Journal, "a1", "", "calendar"},
        {"/journal?view=week", Section::Journal, "", "", "list"},
        {"/notes?tag=work%2Fplans&id=n1", Section::Notes, "n1", "work/plans", "list"},
        {"/notes/deep", Section::Notes, "", "", "list"},
        {"/pinned?tag=x", Section::Pinned, "", "", "list"}, // tags belong to notes only
        {"/trash", Section::Trash, "", "", "list"},
        {"/settings", Section::Settings, "", "", "list"},
        {"/whatever?view=calendar", Section::Journal, "", "", "calendar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Location location = Location::parse(QString::fromUtf8(row.text));
        EXPECT_EQ(sectionOf(location.path), row.section);
        EXPECT_EQ(selectedEntryId(location), QString::fromUtf8(row.id));
        EXPECT_EQ(selectedTag(location), QString::fromUtf8(row.tag));
        EXPECT_EQ(viewMode(location), QString::fromUtf8(row.view));
        // toString must give back the exact input, so parsing keeps parameters the readers ignore,
        // such as view=week or a pinned tag, and keeps %2F escaped.
        EXPECT_EQ(location.toString(), QString::fromUtf8(row.text));
    }
}

TEST(Location, NavigationOperationsWriteParametersInOrder)
{
    const Location notes = Location::parse(QStringLiteral("/notes?tag=a%20b&id=old"));
    const Location journal = Location::parse(QStringLiteral("/journal?id=j1&view=calendar"));
    struct Row
    {
        const char* name;
        Location actual;
        const char* expected;
    };
    // The builders write tag before id and id before view, and leave out what does not apply.
    // Outside Notes the tag goes, as "/pinned?tag=z" becoming "/pinned?id=p". The default "list"
    // view is never written. A slash in a new tag is escaped as %2F.
    const Row rows[] = {
        {"section", withSection(Section::Trash), "/trash"},
        {"entry keeps tag", withSelectedEntryId(notes, QStringLiteral("n2")), "/notes?tag=a%20b&id=n2"},
        {"entry keeps view", withSelectedEntryId(journal, QStringLiteral("j2")), "/journal?id=j2&view=calendar"},
        {"entry in pinned", withSelectedEntryId(Location::parse(QStringLiteral("/pinned?tag=z")), QStringLiteral("p")),
         "/pinned?id=p"},
        {"tag drops id", withSelectedTag(QStringLiteral("home/kids")), "/notes?tag=home%2Fkids"},
        {"list view is not written", withViewMode(journal, QStringLiteral("list")), "/journal?id=j1"},
        {"calendar view", withViewMode(Location::parse(QStringLiteral("/journal")), QStringLiteral("calendar")),
         "/journal?view=calendar"},
        {"push note with tag", entryLocation(Section::Notes, QStringLiteral("n9"), QStringLiteral("t")),
         "/notes?tag=t&id=n9"},
        {"push journal ignores tag", entryLocation(Section::Journal, QStringLiteral("j9"), QStringLiteral("t")),
         "/journal?id=j9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual.toString(), QString::fromUtf8(row.expected));
    }
}

TEST(RouteRules, RedirectTable)
{
    struct Row
    {
        const char* path;
        bool loading, session, key;
        const char* expected;
    };
    // The flags are loading, session and key. While loading, nothing moves. Without a session,
    // only login and recovery stay; everything else, unknown paths included, goes to welcome. With
    // a session but no key, even welcome goes to masterkey. With both, login and masterkey go to
    // /journal, recovery stays, and unknown paths stay so that routeKind can report NotFound.
    const Row rows[] = {
        {"/", false, false, false, "/(auth)/welcome"},
        {"/", false, true, true, "/(auth)/welcome"}, // then the rules below send it on
        {"/others", false, true, true, "/notes"},
        {"/journal", true, false, false, "/journal"}, // nothing while the session loads
        {"/journal", false, false, false, "/(auth)/welcome"},
        {"/settings", false, false, false, "/(auth)/welcome"},
        {"/nowhere", false, false, false, "/(auth)/welcome"},
        {"/(auth)/login", false, false, false, "/(auth)/login"},
        {"/(auth)/recovery", false, false, false, "/(auth)/recovery"},
        {"/(auth)/welcome", false, true, false, "/(auth)/masterkey"},
        {"/journal", false, true, false, "/(auth)/masterkey"},
        {"/(auth)/masterkey", false, true, false, "/(auth)/masterkey"},
        {"/(auth)/login", false, true, true, "/journal"},
        {"/(auth)/masterkey", false, true, true, "/journal"},
        {"/(auth)/recovery", false, true, true, "/(auth)/recovery"},
        {"/notes?id=x", false, true, true, "/notes?id=x"},
        {"/nowhere", false, true, true, "/nowhere"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // Aggregate initialisation fills the first three RouteContext fields in declaration order;
        // any later field keeps its default.
        const RouteContext context{row.loading, row.session, row.key};
        EXPECT_EQ(applyRouteRules(context, Location::parse(QString::fromUtf8(row.path))).toString(),
                  QString::fromUtf8(row.expected));
    }
    EXPECT_EQ(routeKind(QStringLiteral("/nowhere")), RouteKind::NotFound);
    EXPECT_EQ(routeKind(QStringLiteral("/notes")), RouteKind::Section);
}

// Until the new recovery phrase is confirmed every location leads back to it, once signed in and
// holding the key.
TEST(RouteRules, AnUnconfirmedRecoveryPhraseComesFirst)
{
    // The recovery route keeps its own query, such as welcomeId. The missing key and the missing
    // session still take precedence, in that order.
    const struct
    {
        const char* path;
        bool session, key;
        const char* expected;
    } rows[] = {
        {"/journal", true, true, "/(auth)/recovery"},
        {"/notes?id=x", true, true, "/(auth)/recovery"},
        {"/(auth)/masterkey", true, true, "/(auth)/recovery"},
        {"/(auth)/recovery?welcomeId=w", true, true, "/(auth)/recovery?welcomeId=w"},
        {"/journal", true, false, "/(auth)/masterkey"}, // the key first
        {"/journal", false, false, "/(auth)/welcome"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        // The fourth field, set true throughout, is the unconfirmed phrase that the test's name
        // describes; loading stays false.
        const RouteContext context{false, row.session, row.key, true};
        EXPECT_EQ(applyRouteRules(context, Location::parse(QString::fromUtf8(row.path))).toString(),
                  QString::fromUtf8(row.expected));
    }
}

TEST(RouteRules, SwitchedOffSurfaceHandsOverToTheOther)
{
    struct Row
    {
        const char* path;
        bool journal, notes;
        const char* expected; // nullptr: stays
    };
    // Only the section that is switched off moves, and it goes to the other surface's bare path,
    // losing its id, tag and view. Pinned, settings and trash never move. A surface that is still
    // enabled never moves either.
    const Row rows[] = {
        {"/journal?id=j1&view=calendar", false, true, "/notes"},
        {"/notes?tag=work&id=n1", true, false, "/journal"},
        {"/journal", true, true, nullptr},
        {"/notes", true, true, nullptr},
        {"/journal", true, false, nullptr},
        {"/notes", false, true, nullptr},
        {"/pinned", false, true, nullptr},
        {"/settings", true, false, nullptr},
        {"/trash", false, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const auto next = surfaceRedirect(Location::parse(QString::fromUtf8(row.path)), row.journal, row.notes);
        // ASSERT rather than EXPECT, so an empty optional is never dereferenced below.
        ASSERT_EQ(next.has_value(), row.expected != nullptr);
        if (next) {
            EXPECT_EQ(next->toString(), QString::fromUtf8(row.expected));
        }
    }
}

} // namespace
} // namespace penlet::shell
