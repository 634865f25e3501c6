// The settings screen inside the frame: the main area of the three panes with "Done", the narrow
// route without it, the menu item, and screenshots light and dark.

#include "SettingsFixture.h"

#include "../shell/Find.h"
#include "core/shell/PaneLayoutStore.h"
#include "support/TempDir.h"
#include "ui/entry/MainPanel.h"
#include "ui/lists/EntryListPane.h"
#include "ui/frame/RootFrame.h"
#include "ui/settings/InstallSettings.h"
#include "ui/settings/SettingsGroup.h"

#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

using penlet::test::findByName;

// Puts the settings screen into a real RootFrame bound to the app, the store, the feature switches
// and the entry pipeline. Each test starts on /notes in the three-pane layout at 1200×800.
class SettingsFrameTest : public test::SettingsFixture
{
protected:
    shell::PaneLayoutStore panes{preferences};
    std::unique_ptr<RootFrame> frame;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        frame = std::make_unique<RootFrame>(panes);
        // The theme is applied to the frame itself, so the switch between light and dark reaches
        // every screenshot.
        theme.applyTo(frame.get());
        frame->bindAppStore(app, &localDb);
        frame->setFeatureSwitches(&features);
        frame->bindEntries(pipelineContext());
        // Settings are installed after every binding, so the screen is created with all of them in
        // place.
        installSettingsScreen(*frame, context());
        frame->resize(1200, 800);
        frame->show();
        // Starting on /notes lets the tests check that the list keeps its section, and later that
        // Back and Done land somewhere specific.
        frame->setLocation(shell::Location::parse(u"/notes"_s));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        frame.reset();
        SettingsFixture::TearDown();
    }

    SettingsBody* shown() const
    {
        // The frame may hold more than one SettingsBody, so only a visible one counts. The result
        // is null when settings are not on screen.
        for (SettingsBody* body : frame->findChildren<SettingsBody*>())
            if (body->isVisible())
                return body;
        return nullptr;
    }

    void shoot(const QString& name)
    {
        // Pending layout and paint are run first, so a grab just after a resize or a scroll shows
        // the new state.
        QCoreApplication::processEvents();
        frame->grab().save(penlet::test::artifactPath(name));
    }
};

TEST_F(SettingsFrameTest, ThreePanesShowItInTheMainAreaAndDoneGoesBackToASurfaceThatIsOn)
{
    frame->openSettings();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->location().path, u"/settings"_s);
    // Because opening settings is a history step, goBack in the narrow test can return to /notes.
    ASSERT_TRUE(frame->canGoBack()) << "opening settings is a history step";
    SettingsBody* body = shown();
    ASSERT_TRUE(body);
    EXPECT_FALSE(frame->threePane()->mainPanel()->isVisible()) << "settings take the main panel's place";
    EXPECT_TRUE(frame->threePane()->listPane()->isVisible());
    EXPECT_EQ(frame->threePane()->listPane()->loader().params().kind, lists::ListKind::Notes)
        << "the list stays on its section";
    // At 1200 px wide, every section stays within a 560 px column.
    for (auto* section : body->findChildren<settings::SettingsSection*>())
        EXPECT_LE(section->width(), 560);

    auto* done = findByName<QAbstractButton>(frame.get(), u"Close settings"_s);
    ASSERT_TRUE(done);
    done->click();
    QCoreApplication::processEvents();
    // Done lands on /journal even though the test started on /notes, because the journal is
    // switched on.
    EXPECT_EQ(frame->location().path, u"/journal"_s);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(frame->threePane()->mainPanel()->isVisible());

    // With the journal switched off, Done lands on the notes.
    features.setJournalEnabled(false);
    frame->openSettings();
    QCoreApplication::processEvents();
    findByName<QAbstractButton>(frame.get(), u"Close settings"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->location().path, u"/notes"_s);
}

TEST_F(SettingsFrameTest, TheNarrowRouteHasNoDoneAndTheMenuItemOpensSettingsWhenUnlocked)
{
    QMenu menu;
    QAction* open = addSettingsAction(menu, *frame, app);
    // The menu action uses the Ctrl+Comma shortcut.
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // The action is enabled only while signed in and holding a master key, and it turns off again
    // when the key is cleared.
    EXPECT_FALSE(open->isEnabled()) << "not signed in";
    app.setAuth(true, u"user-1"_s);
    EXPECT_TRUE(open->isEnabled());
    app.setMasterKey({});
    EXPECT_FALSE(open->isEnabled()) << "locked";
    // The key from keyBytes is restored, so the action can be triggered.
    app.setMasterKey(crypto::MasterKey::fromBytes(keyBytes));

    open->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->location().path, u"/settings"_s);
    // At 600 px the frame leaves the three-pane layout, which may take up to 2 s.
    frame->resize(600, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isThreePane(); }, 2000));
    ASSERT_TRUE(shown());
    EXPECT_FALSE(findByName<QAbstractButton>(frame.get(), u"Close settings"_s));
    // The screen scrolls without showing scroll bars.
    EXPECT_EQ(shown()->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A maximum above 0 shows the content is taller than the view, so it does scroll even with the
    // bar hidden.
    EXPECT_GT(shown()->scrollArea()->verticalScrollBar()->maximum(), 0);
    frame->goBack();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->location().path, u"/notes"_s);
    EXPECT_FALSE(shown());
}

TEST_F(SettingsFrameTest, Screenshots)
{
    // The note is published so the list pane has a row to show in the shots.
    changes.publish(addEntry(u"note"_s, u"# Groceries\nmilk"_s));
    app.setSyncStatus(u"idle"_s);
    frame->openSettings();
    // The shots wait for the list to finish loading, so none catches it half filled.
    penlet::test::await(frame->threePane()->listPane()->loader().settled());
    for (const auto& [mode, name] : {std::pair{shell::ThemePreference::Light, "light"},
                                     std::pair{shell::ThemePreference::Dark, "dark"}}) {
        theme.state().setThemeMode(mode);
        frame->resize(1200, 900);
        // The wide layout is shot at the top of the screen, halfway down and at the end. The
        // narrow one is shot at 420 px.
        shoot(u"settings-wide-%1.png"_s.arg(QLatin1String(name)));
        SettingsBody* body = shown();
        ASSERT_TRUE(body);
        body->scrollArea()->verticalScrollBar()->setValue(body->scrollArea()->verticalScrollBar()->maximum() / 2);
        shoot(u"settings-wide-%1-middle.png"_s.arg(QLatin1String(name)));
        body->scrollArea()->verticalScrollBar()->setValue(body->scrollArea()->verticalScrollBar()->maximum());
        shoot(u"settings-wide-%1-end.png"_s.arg(QLatin1String(name)));
        frame->resize(420, 860);
        QCoreApplication::processEvents();
        shoot(u"settings-narrow-%1.png"_s.arg(QLatin1String(name)));
    }
}

} // namespace
} // namespace penlet::ui
