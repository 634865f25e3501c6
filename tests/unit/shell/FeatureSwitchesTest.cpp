/*
 * Tests the journal and notes switches kept in key-value storage. The cases cover loading from
 * stored text, including keys under an earlier prefix; refusing to turn off the last enabled
 * surface with an alert; and forgetting an account's switches when its user id is cleared. Each
 * test reads MemoryStorage's items map directly to see what was written.
 */
#include "core/common/Clock.h"
#include "core/shell/FeatureSwitches.h"
#include "MemoryStorage.h"
#include "support/Await.h"

#include <gtest/gtest.h>

namespace penlet::shell {
namespace {

TEST(FeatureSwitches, StartUpTable)
{
    struct Case
    {
        const char* label;
        // The storage contents before load. after is what storage must hold once load returns.
        QHash<QString, QString> stored;
        bool journal;
        bool notes;
        QHash<QString, QString> after;
    };
    const QString j = QStringLiteral("@penlet/featureJournalEnabled");
    const QString n = QStringLiteral("@penlet/featureNotesEnabled");
    const QString oj = QStringLiteral("@tavrin/featureJournalEnabled");
    const QString on = QStringLiteral("@tavrin/featureNotesEnabled");
    const QString t = QStringLiteral("true");
    const QString f = QStringLiteral("false");
    // Rows: stored values with both off come back as journal on, written as "true". An
    // earlier-prefix notes key moves to the current key. An earlier key is dropped when the
    // current key exists. Text other than "false" counts as on and is left unchanged.
    const Case cases[] = {
        {"fresh", {}, true, true, {}},
        {"both off", {{j, f}, {n, f}}, true, false, {{j, t}, {n, f}}},
        {"earlier notes off", {{on, f}}, true, false, {{n, f}}},
        {"earlier does not override current", {{oj, f}, {j, t}}, true, true, {{j, t}}},
        {"unknown text is on", {{j, QStringLiteral("0")}}, true, true, {{j, QStringLiteral("0")}}},
        {"journal off", {{j, f}}, false, true, {{j, f}}},
    };
    for (const Case& c : cases) {
        test::MemoryStorage storage;
        storage.items = c.stored;
        FeatureSwitches switches(storage, systemClock());
        // A new instance reports not loaded until load() runs.
        EXPECT_FALSE(switches.loaded());
        switches.load();
        EXPECT_TRUE(switches.loaded()) << c.label;
        EXPECT_EQ(switches.journalEnabled(), c.journal) << c.label;
        EXPECT_EQ(switches.notesEnabled(), c.notes) << c.label;
        EXPECT_EQ(storage.items, c.after) << c.label;
    }
}

TEST(FeatureSwitches, TheLastSurfaceCannotBeTurnedOff)
{
    test::MemoryStorage storage;
    FeatureSwitches switches(storage, systemClock());
    switches.load();
    QStringList alerts;
    switches.setAlert([&](const QString& title, const QString& message) { alerts << title + u'|' + message; });
    // Notes can go off while journal is on. Journal is then refused, stays on and raises exactly
    // one alert.
    EXPECT_TRUE(switches.setNotesEnabled(false));
    EXPECT_FALSE(switches.setJournalEnabled(false));
    EXPECT_TRUE(switches.journalEnabled());
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Can't disable|At least one of Journal or Notes must be enabled.")});
    EXPECT_EQ(storage.items.value(QStringLiteral("@penlet/featureNotesEnabled")), QStringLiteral("false"));
}

TEST(FeatureSwitches, SigningOutForgetsTheAccountsSwitches)
{
    test::MemoryStorage storage;
    FeatureSwitches switches(storage, systemClock());
    switches.load();
    // setUserId is awaited, so the switches bound to that account are in place before notes is
    // changed.
    penlet::test::await(switches.setUserId(QStringLiteral("first")));
    switches.setNotesEnabled(false);
    penlet::test::await(switches.setUserId(QString()));
    // Clearing the user id resets notes to its default of on and removes the stored notes key.
    EXPECT_TRUE(switches.notesEnabled()); // what the next account would be given
    EXPECT_FALSE(storage.items.contains(FEATURES_STORAGE_KEYS().notes));
}

} // namespace
} // namespace penlet::shell
