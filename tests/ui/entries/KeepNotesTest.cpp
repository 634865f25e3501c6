// Writing and keeping notes in the windowed app, against a real penlet-server on loopback and the
// real Secret Service (the executable runs inside tests/support/with-secret-service).

#include "AppStart.h"
#include "SharedServerTest.h"

#include "core/bridge/Connection.h"
#include "core/editing/EntryPipeline.h"
#include "core/keys/MasterKeySetup.h"
#include "core/session/AppSession.h"
#include "core/shell/UserRequests.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "host/QuitSignals.h"
#include "support/Await.h"
#include "support/TempDir.h"
#include "ui/editor/Editor.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/FindPanel.h"
#include "ui/editor/ReactiveEditor.h"
#include "ui/entry/MainPanel.h"
#include "ui/entry/NarrowEntryBar.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/AppRouter.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/RootFrame.h"
#include "ui/lists/EntryCardDelegate.h"
#include "ui/lists/EntryListModel.h"
#include "ui/lists/EntryListPane.h"
#include "ui/theme/ThemeService.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

using test::await;

// Records each dialog message and answers yes before showDialog returns, so the confirmed action
// goes on within the same call.
struct Answering : shell::DialogSink
{
    QStringList asked;
    void showDialog(quint64, const shell::DialogRequest& request, std::function<void(bool)> answer) override
    {
        asked.append(request.message);
        answer(true);
    }
};

// Each test gets a shown 1200×780 window and a temporary data directory. start() can be called
// again over the same directory, which the first test uses as a restart.
class KeepNotesTest : public test::SharedServerTest
{
protected:
    void SetUp() override
    {
        window.resize(1200, 780);
        window.show();
        // Widgets must be exposed to count as visible and for grabs to show content.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    std::unique_ptr<AppStart> start()
    {
        // The first test relies on destroying this object, at the end of its scope, to stand for
        // quitting.
        auto run = std::make_unique<AppStart>(*server, data.path(), window);
        return run;
    }

    // A new note from the list's button, with the editor focused on its first line.
    QString newNote(AppStart& run)
    {
        // Takes the last visible button named "New note", falling back to the first tool button in
        // the list.
        run.go(u"/notes"_s);
        auto* button = run.list()->findChild<QToolButton*>();
        for (QToolButton* b : run.list()->findChildren<QToolButton*>())
            if (b->accessibleName() == u"New note" && b->isVisible())
                button = b;
        // These are EXPECT checks, not ASSERT, so the helper goes on after a timeout. The returned
        // id is that of the entry the pipeline opened.
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 10000));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return run.panel()->editor() != nullptr; }, 10000));
        return run.panel()->pipeline().entry()->id;
    }

    QPlainTextEdit* editorView(AppStart& run) { return run.panel()->editor()->reactiveEditor()->view(); }

    MainWindow window;
    test::TempDir data;
};

TEST_F(KeepNotesTest, ANoteTypedThenQuitIsThereAfterARestartAndReachesTheServer)
{
    QString id;
    {
        // The run lives only in this block, so it is destroyed right after the last keystroke.
        auto run = start();
        run->signUp(*server, u"keeper@example.org"_s);
        id = newNote(*run);
        // The new note's first line starts as "# ", so the typed word becomes the heading "#
        // Groceries".
        QTest::keyClicks(editorView(*run), u"Groceries"_s);
        QTest::keyClick(editorView(*run), Qt::Key_Return);
        QTest::keyClicks(editorView(*run), u"eggs #shopping"_s);
        // Quit at once, well within the save delay.
    }
    // A second start over the same data directory acts as the restart.
    auto run = start();
    run->go(u"/notes?id="_s + id);
    // The stored body is checked before the editor opens, then the pipeline's content once it has.
    EXPECT_EQ(run->body(id), u"# Groceries\neggs #shopping\n"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->editor() != nullptr; }, 10000));
    EXPECT_EQ(run->panel()->pipeline().content(), u"# Groceries\neggs #shopping\n"_s);
    // The app syncs by itself after the start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->syncStatus(id) == u"synced"; }, 30000));
    // The list shows it under its title.
    EXPECT_GE(run->list()->model()->rowOfEntry(id), 0);
    // Short waits let the window repaint before each screenshot is saved as an artifact.
    QTest::qWait(250);
    window.grab().save(test::artifactPath(u"entries-three-pane-light.png"_s));
    run->app->theme().state().setThemeMode(shell::ThemePreference::Dark);
    QTest::qWait(50);
    window.grab().save(test::artifactPath(u"entries-three-pane-dark.png"_s));
    run->app->theme().state().setThemeMode(shell::ThemePreference::Light);

    // Below 768 units one screen at a time: the list, then the entry with "Back".
    window.resize(700, 780);
    run->go(u"/notes"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run->frame().isThreePane(); }, 5000));
    EXPECT_TRUE(run->list()->isVisible());
    for (const auto mode : {shell::ThemePreference::Light, shell::ThemePreference::Dark}) {
        run->app->theme().state().setThemeMode(mode);
        const QString suffix = mode == shell::ThemePreference::Light ? u"light"_s : u"dark"_s;
        run->go(u"/notes"_s);
        // The cards' entrance has ended.
        QTest::qWait(EntryCardDelegate::FADE_MAX_DELAY_MS + EntryCardDelegate::FADE_MS + 100);
        window.grab().save(test::artifactPath(u"entries-narrow-list-"_s + suffix + u".png"_s));
        run->go(u"/notes?id="_s + id);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return run->panel()->isVisible() && run->panel()->editor(); }, 5000));
        QTest::qWait(250);
        window.grab().save(test::artifactPath(u"entries-narrow-entry-"_s + suffix + u".png"_s));
    }
    // Restores light mode and the wide window, and the three-pane frame must show the panel again.
    run->app->theme().state().setThemeMode(shell::ThemePreference::Light);
    window.resize(1200, 780);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->frame().isThreePane(); }, 5000));
    EXPECT_TRUE(run->panel()->isVisible());
}

TEST_F(KeepNotesTest, EveryWayOfLeavingWritesTheWaitingEdit)
{
    auto run = start();
    run->signUp(*server, u"leaver@example.org"_s);
    // Once the second note is created, the panel shows it.
    const QString first = newNote(*run);
    const QString second = newNote(*run);

    // Another entry selected soon after a keystroke: the body goes to the entry it was typed in.
    run->go(u"/notes?id="_s + first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->editor() != nullptr; }, 10000));
    // End moves the caret past "# " on the first line, so the typed text extends the title.
    QTest::keyClick(editorView(*run), Qt::Key_End);
    QTest::keyClicks(editorView(*run), u"One"_s);
    // 100 ms is shorter than the save delay, so the edit is still waiting when the selection
    // changes.
    QTest::qWait(100);
    run->go(u"/notes?id="_s + second);
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->body(first) == u"# One\n"_s; }, 5000))
        << run->body(first).toStdString();
    // The second note is untouched and still holds only the new-note template.
    EXPECT_EQ(run->body(second), u"# \n"_s);

    // The window hidden within the save delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->editor() != nullptr; }, 10000));
    QTest::keyClick(editorView(*run), Qt::Key_End);
    QTest::keyClicks(editorView(*run), u"Two"_s);
    // Hiding the window must write the waiting edit, checked within 2 s.
    window.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->body(second) == u"# Two\n"_s; }, 2000))
        << run->body(second).toStdString();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The desktop asks the process to quit (SIGTERM): the same way out as closing the window.
    host::QuitSignals signals;
    bool quit = false;
    QObject::connect(&signals, &host::QuitSignals::quitRequested, [&](int) {
        run->app->flush();
        quit = true;
    });
    QTest::keyClicks(editorView(*run), u" more"_s);
    // The signal is raised in this process itself.
    std::raise(SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit; }, 5000));
    // The flushed body has " more" appended after "Two".
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->body(second) == u"# Two more\n"_s; }, 2000));
}

TEST_F(KeepNotesTest, TheNewEntryActionStartsAJournalEntryDatedNowOrANoteWithTheTag)
{
    auto run = start();
    run->signUp(*server, u"actions@example.org"_s);
    // The action is looked up by object name and may be disabled until sign-up has finished, hence
    // the wait.
    auto* action = window.findChild<QAction*>(u"new_entry"_s);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return action->isEnabled(); }, 5000));

    run->go(u"/journal"_s);
    action->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->editor() != nullptr; }, 10000));
    const store::EntryRecord journal = *run->panel()->pipeline().entry();
    EXPECT_EQ(journal.entryType, u"journal"_s);
    // The journal date is parsed as ISO with milliseconds and must lie within 60 s of the current
    // UTC time.
    ASSERT_TRUE(journal.date.has_value());
    EXPECT_LT(
        std::abs(
            QDateTime::fromString(*journal.date, Qt::ISODateWithMs).secsTo(QDateTime::currentDateTimeUtc())),
        60);
    // The caret waits at the end of the first line.
    EXPECT_TRUE(editorView(*run)->hasFocus());
    // Position 2 is just after "# " on the first line.
    EXPECT_EQ(editorView(*run)->textCursor().position(), 2);

    // Under a tag filter the action creates a note that already carries the tag on its second
    // line. The wait checks for an entry whose id differs from the journal's.
    run->go(u"/notes?tag=work/plans"_s);
    action->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return run->panel()->pipeline().entry() && run->panel()->pipeline().entry()->id != journal.id;
        },
        10000));
    EXPECT_EQ(run->panel()->pipeline().entry()->entryType, u"note"_s);
    EXPECT_EQ(run->panel()->pipeline().content(), u"# \n#work/plans\n\n"_s);
}

TEST_F(KeepNotesTest, TheTrashShowsAnEntryThatTakesNoInput)
{
    auto run = start();
    run->signUp(*server, u"binner@example.org"_s);
    const QString id = newNote(*run);
    QTest::keyClicks(editorView(*run), u"Old"_s);
    // flush writes the body at once instead of waiting for the save delay.
    run->app->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->body(id) == u"# Old\n"_s; }, 5000));
    // The entry is soft-deleted straight in the database. Publishing the id on the change feed
    // then makes the app reload it.
    run->onDb([id](bridge::Connection& c) { store::softDeleteEntry(c, systemClock(), id); });
    run->session->entryChanges.publish(id);

    run->go(u"/trash?id="_s + id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->editor() != nullptr; }, 10000));
    EXPECT_TRUE(run->panel()->readOnly());
    EXPECT_TRUE(run->panel()->toolbar()->isVisible());
    QTest::keyClicks(editorView(*run), u"typed"_s);
    QTest::keyClick(editorView(*run), Qt::Key_Return);
    // Waiting well past the save delay proves the typing in the read-only view produced neither a
    // write nor a pending edit.
    QTest::qWait(700);
    EXPECT_EQ(run->body(id), u"# Old\n"_s);
    EXPECT_FALSE(run->panel()->pipeline().isPending());
    window.grab().save(test::artifactPath(u"entries-trash-light.png"_s));
}

// The full-screen entry of the narrow layout: live preview whatever the setting, the badge while
// the timed save is written, find, and in the trash "Delete" with the question about an entry.
TEST_F(KeepNotesTest, TheNarrowEntryScreenShowsSavingFindsAndDeletesFromTheTrash)
{
    auto run = start();
    run->signUp(*server, u"narrow@example.org"_s);
    // The raw view setting is stored first, so the Simple mode asserted below holds despite it.
    run->session->app.setEditorViewMode(u"raw"_s);
    window.resize(700, 780);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run->frame().isThreePane(); }, 5000));
    const QString id = newNote(*run);
    auto* bar = run->frame().findChild<NarrowEntryBar*>();
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(run->panel()->editor()->reactiveEditor()->view()->mode(), editor::EditorMode::Simple);

    // The bar follows the pipeline before anything else hears of it.
    bool badgeWhileSaving = false;
    bool badgeAfterSaving = true;
    QObject::connect(&run->panel()->pipeline(), &editing::EntryPipeline::stateChanged, bar, [&] {
        if (run->panel()->pipeline().saving())
            badgeWhileSaving = bar->savingBadge()->isVisible();
        else
            badgeAfterSaving = bar->savingBadge()->isVisible();
    });
    QTest::keyClicks(editorView(*run), u"Small"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->body(id) == u"# Small\n"_s; }, 5000));
    // Waits first for the body and then for saving to end, so both phases have been recorded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !run->panel()->pipeline().saving(); }, 5000));
    EXPECT_TRUE(badgeWhileSaving);
    EXPECT_FALSE(badgeAfterSaving);

    // The bar's find button must open the find panel with its field focused.
    QTest::mouseClick(bar->findButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return run->panel()->editor()->reactiveEditor()->findPanel()->findField()->hasFocus(); },
        5000));

    run->onDb([id](bridge::Connection& c) { store::softDeleteEntry(c, systemClock(), id); });
    run->session->entryChanges.publish(id);
    run->go(u"/trash?id="_s + id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->readOnly() && run->panel()->editor(); }, 10000));
    QToolButton* remove = run->panel()->deleteForeverButton();
    ASSERT_TRUE(remove->isVisible());
    EXPECT_EQ(remove->text(), u"Delete"_s);
    QTest::qWait(250);
    window.grab().save(test::artifactPath(u"entries-narrow-trash-light.png"_s));
    // The app's own dialog sink is saved and put back after the check, so the yes-sayer is only in
    // place for this click.
    shell::DialogSink* host = shell::UserRequests::instance().dialogSink();
    Answering yes;
    shell::UserRequests::instance().setDialogSink(&yes);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The click asks for confirmation, which is answered yes at once. The wait then polls the
    // database until the entry row is gone.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return run->onDb([id](bridge::Connection& c) { return !store::getEntryById(c, id).has_value(); });
        },
        5000));
    shell::UserRequests::instance().setDialogSink(host);
    // Exactly one question was asked, with this message.
    EXPECT_EQ(yes.asked, QStringList{u"This entry will be permanently removed and cannot be recovered."_s});
    window.resize(1200, 780);
}

} // namespace
} // namespace penlet::ui
