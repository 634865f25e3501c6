// The conflict resolution screen in the windowed app. Real conflicts come from a second device
// (its own data folder and sync engine) writing the same entry through a real penlet-server; a
// few screen-only cases stash the remote version directly.

#include "AppStart.h"
#include "SharedServerTest.h"
#include "SyncDevice.h"

#include "core/crypto/Envelope.h"
#include "core/shell/AppStore.h"
#include "core/store/SyncBookkeeping.h"
#include "support/TempDir.h"
#include "ui/conflict/BlockChoiceList.h"
#include "ui/conflict/ConflictResolver.h"
#include "ui/conflict/ConflictUndoBar.h"
#include "ui/conflict/HunkPaneView.h"
#include "ui/conflict/MergedTextField.h"
#include "ui/conflict/PaneSection.h"
#include "ui/editor/Editor.h"
#include "ui/frame/NativeDialogs.h"
#include "ui/navigation/NavigationPane.h"
#include "ui/navigation/SyncIndicator.h"
#include "ui/theme/ThemeService.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace penlet::ui {
namespace {

class ConflictScreenTest : public test::SharedServerTest
{
protected:
    void SetUp() override
    {
        window.resize(1200, 780);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        run = std::make_unique<AppStart>(*server, data.path(), window);
    }
    void TearDown() override
    {
        run.reset();
        device.reset();
    }

    QByteArray key() { return run->session->app.masterKey()->view().toByteArray(); }

    // The second device, signed in as the same user and holding the same key.
    Device& secondDevice(const QString& email)
    {
        device = std::make_unique<Device>(*server, email);
        device->key = key();
        return *device;
    }

    // `mine` on this device against `theirs` from the second one: both change a synced entry
    // before this device syncs again.
    QString conflictThroughServer(const QString& mine, const QString& theirs)
    {
        Device& other = *device;
        const QString id = other.create(u"base\n"_s);
        other.sync();
        EXPECT_TRUE(syncUntil([&] { return run->syncStatus(id) == u"synced"; }));
        const QByteArray k = key();
        run->onDb([id, mine, k](bridge::Connection& c) {
            store::updateEntryContent(c, systemClock(), id, mine, k);
        });
        other.edit(id, theirs);
        EXPECT_EQ(other.sync().pushed, 1);
        EXPECT_TRUE(syncUntil([&] { return run->syncStatus(id) == u"conflict"; }));
        return id;
    }

    // Asks the app to sync (a request during a run is dropped, so again) until `done` holds.
    bool syncUntil(const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 40 && !done(); ++attempt) {
            run->session->openEntries.triggerSync();
            (void)QTest::qWaitFor(done, 500);
        }
        return done();
    }

    // For the cases made on this device alone: no sync may heal or push them meanwhile.
    void holdSync() { await(run->session->syncController()->suspendAndWait()); }

    // A conflict made on this device alone: the remote version stashed as a pull would.
    QString conflictHere(const QString& mine, const QString& theirs)
    {
        const QByteArray k = key();
        return run->onDb([mine, theirs, k](bridge::Connection& c) {
            const store::EntryRecord entry = store::createEntry(c, systemClock(), std::nullopt, u"note"_s, k);
            store::updateEntryContent(c, systemClock(), entry.id, mine, k);
            const crypto::EncryptedEnvelope remote = crypto::encrypt(theirs, k);
            store::markEntryConflict(c, entry.id,
                                     {remote.ciphertext, remote.nonce, u"2020-01-01T00:00:00.000Z"_s});
            return entry.id;
        });
    }

    ConflictResolver* open(const QString& id)
    {
        run->go(u"/notes?id="_s + id);
        ConflictResolver* resolver = run->panel()->conflictResolver();
        EXPECT_TRUE(QTest::qWaitFor([&] { return resolver->isVisible() && resolver->isReady(); }, 10000));
        return resolver;
    }

    template <typename T = QWidget> T* named(QWidget* root, const QString& name)
    {
        for (T* child : root->findChildren<T*>())
            if (child->accessibleName() == name && child->isVisible())
                return child;
        ADD_FAILURE() << "no visible widget named " << name.toStdString();
        return nullptr;
    }

    void choose(ConflictResolver* resolver, int block, sync::Decision decision)
    {
        auto* blocks = resolver->findChild<BlockChoiceList*>();
        QTest::mouseClick(blocks->viewport(), Qt::LeftButton, {},
                          blocks->choiceRect(block, decision).center());
    }

    void press(ConflictResolver* resolver, const QString& button)
    {
        QTest::mouseClick(named<QPushButton>(resolver, button), Qt::LeftButton);
    }

    QString subtitle(ConflictResolver* resolver)
    {
        return named<QLabel>(resolver, u"Conflict summary"_s)->text();
    }

    MainWindow window;
    test::TempDir data;
    std::unique_ptr<AppStart> run;
    std::unique_ptr<Device> device;
};

// Each way out of a real conflict: this device keeps the chosen text, pushes it, and the other
// device ends up with the same.
TEST_F(ConflictScreenTest, EachResolutionReachesTheServerAndTheOtherDevice)
{
    run->signUp(*server, u"three-ways@example.org"_s);
    secondDevice(u"three-ways@example.org"_s);
    const struct
    {
        const char* button;
        std::optional<sync::Decision> block;
        const char* result;
        const char* message;
    } cases[] = {
        {"Keep mine", {}, "x\ny\n", "Kept your version."},
        {"Use remote", {}, "x\nz\n", "Replaced with remote version."},
        {"Save merged", sync::Decision::Both, "x\ny\nz\n", "Saved merged version."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const QString id = conflictThroughServer(u"x\ny\n"_s, u"x\nz\n"_s);
        // The store counts it once the run that found it has ended.
        EXPECT_TRUE(QTest::qWaitFor([&] { return run->session->app.conflictCount() == 1; }, 10000));
        ConflictResolver* resolver = open(id);
        EXPECT_EQ(subtitle(resolver),
                  u"1 block differ. Pick how to resolve each — or edit the merged result directly."_s);
        EXPECT_EQ(named<HunkPaneView>(resolver, u"Yours"_s)->shownLines(), (QStringList{u"x"_s, u"! y"_s}));
        if (c.block)
            choose(resolver, 0, *c.block);
        press(resolver, QString::fromUtf8(c.button));

        // The editor comes back with the chosen text, the indicator clears and the undo is offered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->editor() != nullptr; }, 10000));
        EXPECT_EQ(run->panel()->pipeline().content(), QString::fromUtf8(c.result));
        EXPECT_TRUE(QTest::qWaitFor([&] { return run->session->app.conflictCount() == 0; }, 10000));
        EXPECT_NE(run->session->app.syncStatus(), u"conflict"_s);
        ASSERT_TRUE(run->panel()->conflictUndoBar()->pending());
        EXPECT_EQ(run->panel()->conflictUndoBar()->pending()->message, QString::fromUtf8(c.message));

        // Pushed at once; the other device pulls the same text.
        EXPECT_TRUE(QTest::qWaitFor([&] { return run->syncStatus(id) == u"synced"; }, 20000));
        device->sync();
        EXPECT_EQ(device->text(id), QString::fromUtf8(c.result));
        EXPECT_EQ(device->row(id)->syncStatus, u"synced"_s);
        EXPECT_EQ(run->body(id), QString::fromUtf8(c.result));
    }
}

// The navigation pane's indicator names a conflict made by two devices, and pressing it opens the
// conflicted note in its section, where the resolver stands in for the editor.
TEST_F(ConflictScreenTest, TheIndicatorNamesARealConflictAndOpensItsEntryOnPress)
{
    run->signUp(*server, u"indicator@example.org"_s);
    secondDevice(u"indicator@example.org"_s);
    const QString id = conflictThroughServer(u"x\ny\n"_s, u"x\nz\n"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->session->app.conflictCount() == 1; }, 10000));
    run->go(u"/journal"_s);

    NavigationPane* pane = run->frame().threePane()->navigationPane();
    // The pane and the calendar share the session's navigation state.
    EXPECT_EQ(&pane->navigationState(), &run->session->navigation);
    SyncIndicator* indicator = pane->syncIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator->text() == u"Conflict - tap to resolve"_s; }, 10000));
    window.grab().save(test::artifactPath(u"conflict-indicator-light.png"_s));
    QTest::mouseClick(indicator, Qt::LeftButton);

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return run->app->router().location().toString() == u"/notes?id="_s + id; }, 10000));
    ConflictResolver* resolver = run->panel()->conflictResolver();
    EXPECT_TRUE(QTest::qWaitFor([&] { return resolver->isVisible() && resolver->isReady(); }, 10000));
}

TEST_F(ConflictScreenTest, ChoosingAfterHandEditsAsksAndUndoPutsTheConflictBack)
{
    run->signUp(*server, u"asks@example.org"_s);
    holdSync();
    const QString id = conflictHere(u"x\ny\n"_s, u"x\nz\n"_s);
    ConflictResolver* resolver = open(id);
    auto* field = resolver->findChild<MergedTextField*>();
    EXPECT_EQ(field->text(), u"x\ny\n"_s);

    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, u"typed"_s);
    EXPECT_TRUE(resolver->merge().editedByHand());
    NativeDialogs::setNextAnswer(false);
    choose(resolver, 0, sync::Decision::Theirs);
    EXPECT_EQ(NativeDialogs::lastText(),
              u"Picking this option will replace your edits to the merged result. Continue?"_s);
    EXPECT_EQ(field->text(), u"x\ny\ntyped"_s);
    EXPECT_EQ(resolver->merge().decision(u"c0"_s), sync::Decision::Mine);

    NativeDialogs::setNextAnswer(true);
    choose(resolver, 0, sync::Decision::Theirs);
    EXPECT_EQ(field->text(), u"x\nz\n"_s);
    EXPECT_FALSE(resolver->merge().editedByHand());
    // Without edits a choice asks nothing.
    NativeDialogs::setNextAnswer(false);
    choose(resolver, 0, sync::Decision::Both);
    EXPECT_EQ(field->text(), u"x\ny\nz\n"_s);
    NativeDialogs::setNextAnswer(std::nullopt);

    // "Keep mine", then "Undo" within the six seconds: the conflict is back as it was.
    press(resolver, u"Keep mine"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->editor() != nullptr; }, 10000));
    // The count is taken again after the write: it may come a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->session->app.conflictCount() == 0; }, 10000));
    ConflictUndoBar* bar = run->panel()->conflictUndoBar();
    ASSERT_TRUE(bar->isVisible());
    QTest::mouseClick(named<QPushButton>(bar, u"Undo"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return resolver->isVisible(); }, 10000));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(run->syncStatus(id), u"conflict"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->session->app.conflictCount() == 1; }, 10000));
    EXPECT_EQ(run->body(id), u"x\ny\n"_s);
    EXPECT_EQ(resolver->merge().conflictCount(), 1);
}

// Texts equal but for a final line break have nothing to choose; saving the merge ends the conflict.
TEST_F(ConflictScreenTest, IdenticalTextsOnlyNeedSaving)
{
    run->signUp(*server, u"identical@example.org"_s);
    holdSync();
    const struct
    {
        QString mine, theirs, merged;
    } cases[] = {
        {u"same\ntext\n"_s, u"same\ntext\n"_s, u"same\ntext\n"_s},
        {u"a"_s, u"a\n"_s, u"a\n"_s},
    };
    for (const auto& c : cases) {
        const QString id = conflictHere(c.mine, c.theirs);
        ConflictResolver* resolver = open(id);
        EXPECT_EQ(subtitle(resolver), u"Both versions are identical. Save merged to clear the conflict."_s);
        EXPECT_FALSE(resolver->findChild<BlockChoiceList*>()->isVisible());
        EXPECT_EQ(resolver->findChild<MergedTextField*>()->text(), c.merged);
        press(resolver, u"Save merged"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return run->panel()->editor() != nullptr; }, 10000));
        EXPECT_EQ(run->body(id), c.merged);
        EXPECT_NE(run->syncStatus(id), u"conflict"_s);
    }
}

TEST_F(ConflictScreenTest, PanesStandSideBySideFrom900UnitsAndStackBelow)
{
    run->signUp(*server, u"layout@example.org"_s);
    holdSync();
    const QString id = conflictHere(u"# Trip\nday one\nbring tent\n\nshared line\nkeep this\n"_s,
                                    u"# Trip\nday 1\n\nshared line\nkeep this\nand a remote addition\n"_s);
    ConflictResolver* resolver = open(id);
    EXPECT_EQ(subtitle(resolver),
              u"2 blocks differ. Pick how to resolve each — or edit the merged result directly."_s);
    EXPECT_EQ(named<HunkPaneView>(resolver, u"Yours"_s)->shownLines().last(), u"(empty)"_s);
    EXPECT_TRUE(resolver->isSideBySide());
    auto* yours = resolver->findChildren<PaneSection*>().first();
    EXPECT_EQ(yours->header()->text(), u"Yours"_s);

    for (const auto width : {1200, 800}) {
        window.resize(width, 780);
        ASSERT_TRUE(QTest::qWaitFor([&] { return resolver->isSideBySide() == (width >= 900); }, 5000));
        // However narrow, no button text is cut off (once the layout has settled).
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QPushButton* button : resolver->findChildren<QPushButton*>())
                    if (button->width() < button->sizeHint().width())
                        return false;
                return true;
            },
            5000));
        for (const auto mode : {shell::ThemePreference::Light, shell::ThemePreference::Dark}) {
            run->app->theme().state().setThemeMode(mode);
            QTest::qWait(100);
            window.grab().save(test::artifactPath(
                u"conflict-%1-%2.png"_s.arg(width >= 900 ? u"wide"_s : u"stacked"_s,
                                            mode == shell::ThemePreference::Light ? u"light"_s : u"dark"_s)));
        }
        run->app->theme().state().setThemeMode(shell::ThemePreference::Light);
    }

    // Stacked, "Yours" and "Theirs" fold away under their headings.
    EXPECT_EQ(yours->header()->text(), u"▾ Yours"_s);
    QTest::mouseClick(yours->header(), Qt::LeftButton);
    EXPECT_EQ(yours->header()->text(), u"▸ Yours"_s);
    EXPECT_FALSE(yours->content()->isVisible());
    QTest::qWait(50); // the layout settles before the picture
    window.grab().save(test::artifactPath(u"conflict-stacked-folded-light.png"_s));
    QTest::mouseClick(yours->header(), Qt::LeftButton);
    EXPECT_TRUE(yours->content()->isVisible());
    window.resize(1200, 780);
}

} // namespace
} // namespace penlet::ui
