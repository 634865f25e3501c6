// The navigation pane over a real database: sections, the tag tree and its open states, the tag
// menu and the rename dialog.
#include "Find.h"
#include "core/editing/EntryPipeline.h"
#include "core/shell/UserRequests.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/sync/EntryObservers.h"
#include "core/tags/TagIndex.h"
#include "support/OpenStore.h"
#include "ui/common/ContextMenu.h"
#include "ui/navigation/NavigationPane.h"
#include "ui/navigation/TagBrowser.h"
#include "ui/navigation/TagRenameDialog.h"
#include "ui/navigation/TagTree.h"
#include "ui/theme/ThemeService.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

// Collects every toast shown, in order, so tests can check messages without a toast widget.
struct Toasts : shell::ToastSink
{
    QList<shell::Toast> shown;
    void showToast(const shell::Toast& toast) override { shown.append(toast); }
};

// Puts a 260-wide navigation pane on the left of a window over the test database; locations the
// pane asks for are applied back to it through go(), as the shell would.
class NavigationPaneTest : public test::OpenStore
{
protected:
    ThemeService theme{preferences};
    sync::EntryObservers observers;
    Toasts toasts;
    QWidget window;
    NavigationPane* pane = nullptr;
    // Starts in the Journal section so that pressing Notes is a section change.
    shell::Location current = shell::withSection(shell::Section::Journal);

    void SetUp() override
    {
        OpenStore::SetUp();
        // Routes toasts from the shared UserRequests instance into toasts; TearDown removes the
        // sink so the singleton keeps no pointer into a finished fixture.
        shell::UserRequests::instance().setToastSink(&toasts);
        window.resize(760, 560);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        pane = new NavigationPane(&window);
        pane->setFixedWidth(260);
        row->addWidget(pane);
        row->addStretch(1);
        QObject::connect(pane, &NavigationPane::locationRequested, [this](const shell::Location& l) { go(l); });
        window.show();
        // The window must become active so the rename dialog's field can take keyboard focus
        // later.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override { shell::UserRequests::instance().setToastSink(nullptr); }

    // Binding is kept out of SetUp so each test can add entries first; settle() then waits until
    // the tag index has loaded them.
    void bind()
    {
        pane->bind(editing::EntryPipelineContext{localDb, app, observers, changes, clock, timers});
        settle();
    }

    // Only the pane is told; current records the location for assertions.
    void go(const shell::Location& location)
    {
        current = location;
        pane->setLocation(location);
    }

    void settle()
    {
        test::await(pane->tagIndex()->settled());
        QCoreApplication::processEvents();
    }

    // Creates an undated note and saves body as its text, so the #tags in body become the note's
    // tags.
    QString add(const QString& body)
    {
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        const QString id = onDb([=](bridge::Connection& db) {
            const store::EntryRecord entry = store::createEntry(db, *c, std::nullopt, u"note"_s, key);
            store::saveEntryBody(db, *c, entry.id, body, key);
            return entry.id;
        });
        // Advancing the clock makes any later write to the note carry a different updatedAt, which
        // stamp() comparisons rely on.
        clock.advanceMs(1000);
        return id;
    }

    QString stamp(const QString& id)
    {
        // Returns the entry's updatedAt; the entry must exist, and an unchanged value means
        // nothing was written to it.
        return onDb([=](bridge::Connection& db) { return store::getEntryById(db, id)->updatedAt; });
    }

    QAbstractButton* button(const QString& name)
    {
        // Searches the whole window, so it also finds buttons in dialogs and menus parented there.
        return test::findByName<QAbstractButton>(&window, name);
    }

    void clickRow(const QString& path, bool chevron)
    {
        // Clicks either the chevron, which toggles the branch, or the name at x = 72, which
        // selects the tag; the path must be visible.
        TagTree* tree = pane->tagTree();
        ASSERT_TRUE(tree->visiblePaths().contains(path)) << path.toStdString();
        // The name starts after the deepest chevron used here (16 + 16 per level + 16).
        const QPoint at = chevron ? tree->chevronRect(path).center() : QPoint(72, tree->rowRect(path).center().y());
        QTest::mouseClick(tree, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    void screenshot(const QString& stem)
    {
        // Grabs the window in the light and then the dark theme, then returns to light so later
        // steps start from it.
        for (const bool dark : {false, true}) {
            theme.state().setThemeMode(dark ? shell::ThemePreference::Dark : shell::ThemePreference::Light);
            QTest::qWait(250); // animations settle
            window.grab().save(test::artifactPath(stem + (dark ? u"-dark.png"_s : u"-light.png"_s)));
        }
        theme.state().setThemeMode(shell::ThemePreference::Light);
    }
};

TEST_F(NavigationPaneTest, NotesOpensTheTreeWhoseBranchesKeepTheirOwnOpenState)
{
    // Gives tags work, work/project-alpha, work/project-alpha/meetings and home; only the top
    // level is visible until branches open, sorted by name.
    add(u"#work #work/project-alpha"_s);
    add(u"#work/project-alpha/meetings #home"_s);
    bind();
    TagTree* tree = pane->tagTree();

    // From another section "Notes" shows the notes and opens the tree; pressed again on the
    // notes without a tag it closes and opens the tree.
    EXPECT_FALSE(pane->isTagTreeShown());
    button(u"Notes"_s)->click();
    EXPECT_EQ(current.toString(), u"/notes"_s);
    EXPECT_TRUE(pane->isTagTreeShown());
    EXPECT_EQ(tree->visiblePaths(), (QStringList{u"home"_s, u"work"_s}));
    // A second press on the untagged notes list collapses the tree, which the navigation state
    // records; a third press opens it again.
    button(u"Notes"_s)->click();
    EXPECT_FALSE(pane->navigationState().notesExpanded());
    button(u"Notes"_s)->click();
    EXPECT_TRUE(pane->isTagTreeShown());

    // Rows indent 16 plus 16 per level; leaves have no chevron.
    clickRow(u"work"_s, true);
    clickRow(u"work/project-alpha"_s, true);
    EXPECT_EQ(tree->visiblePaths(), (QStringList{u"home"_s, u"work"_s, u"work/project-alpha"_s,
                                                 u"work/project-alpha/meetings"_s}));
    // The top-level chevron sits at 16 and the next level at 32: 16 per level.
    EXPECT_EQ(tree->chevronRect(u"work"_s).left(), 16);
    EXPECT_EQ(tree->chevronRect(u"work/project-alpha"_s).left(), 32);
    EXPECT_TRUE(tree->chevronRect(u"home"_s).isEmpty());
    // Closing the top hides the branch; opening it again brings back the open child.
    clickRow(u"work"_s, true);
    EXPECT_EQ(tree->visiblePaths(), (QStringList{u"home"_s, u"work"_s}));
    // work/project-alpha stayed open while hidden, so reopening work shows all four rows.
    clickRow(u"work"_s, true);
    EXPECT_EQ(tree->visiblePaths().size(), 4);

    // Choosing a tag shows its notes; "Notes" then goes back to the notes without a tag and
    // leaves the tree open.
    clickRow(u"work/project-alpha"_s, false);
    // Clicking the name rather than the chevron selects the tag through locationRequested.
    EXPECT_EQ(current, shell::withSelectedTag(u"work/project-alpha"_s));
    screenshot(u"navigation-tag-tree"_s);
    button(u"Notes"_s)->click();
    EXPECT_EQ(current.toString(), u"/notes"_s);
    EXPECT_TRUE(pane->navigationState().notesExpanded());

    // A new tag appears through the tag version; switched-off surfaces hide their items.
    add(u"#aaa"_s);
    // The new tag shows only after the tag version is bumped and the index reloads; aaa sorts
    // first by name.
    app.bumpTagVersion();
    settle();
    EXPECT_EQ(tree->visiblePaths().first(), u"aaa"_s);
    // With the first surface off, the Journal button is gone, while Search and Settings still emit
    // their signals.
    pane->setSurfaces(false, true);
    EXPECT_EQ(button(u"Journal"_s), nullptr);
    QSignalSpy searches(pane, &NavigationPane::searchRequested);
    QSignalSpy settings(pane, &NavigationPane::settingsRequested);
    button(u"Search notes"_s)->click();
    button(u"Open settings"_s)->click();
    EXPECT_EQ(searches.size(), 1);
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(button(u"Search notes"_s)->toolTip(), u"Search (Ctrl/Cmd+K)"_s);
}

TEST_F(NavigationPaneTest, TagMenuOffersMovesOnlyInCustomOrderAndDisablesTheEnds)
{
    add(u"#a #b #c"_s);
    bind();
    // Each case sets the tag sort mode, opens that tag's menu and compares labels and disabled
    // flags in order.
    struct Case
    {
        QString mode;
        QString path;
        QStringList labels;
        QList<bool> disabled;
    };
    // In name order no moves are offered; in custom order a, being first, cannot move up and c,
    // being last, cannot move down.
    const Case cases[] = {
        {u"name"_s, u"b"_s, {u"Rename tag"_s, u"Delete tag"_s}, {false, false}},
        {u"custom"_s, u"a"_s, {u"Rename tag"_s, u"Move up"_s, u"Move down"_s, u"Delete tag"_s}, {false, true, false, false}},
        {u"custom"_s, u"c"_s, {u"Rename tag"_s, u"Move up"_s, u"Move down"_s, u"Delete tag"_s}, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        app.setTagsSortMode(c.mode);
        settle();
        // Opens the menu for path at a point inside the pane, given in global coordinates.
        pane->tagBrowser()->openMenu(pane->mapToGlobal(QPoint(40, 200)), c.path);
        auto* menu = window.findChild<ContextMenu*>();
        ASSERT_NE(menu, nullptr);
        QStringList labels;
        QList<bool> disabled;
        for (const MenuItem& item : menu->items()) {
            labels << item.label;
            disabled << item.disabled;
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(disabled, c.disabled);
        // Delete comes last and is marked destructive in every case.
        EXPECT_TRUE(menu->items().last().destructive);
        menu->closeMenu();
        QCoreApplication::processEvents();
        // Deletes the closed menu so the next case's findChild finds the new menu rather than this
        // one.
        delete window.findChild<ContextMenu*>();
    }
}

TEST_F(NavigationPaneTest, RenameDialogClosesOnTheSameNameKeepsReasonsAndToastsTheRename)
{
    // first carries work/plans and the second note carries work, so renaming work updates 2 notes.
    const QString first = add(u"#work/plans"_s);
    add(u"more #work"_s);
    bind();
    // Shows the work/plans tag so the rename can be seen moving the location to job/plans.
    go(shell::withSelectedTag(u"work/plans"_s));

    EXPECT_EQ(TagRenameDialog::countLine(0), u"No notes are currently using this tag."_s);
    EXPECT_EQ(TagRenameDialog::countLine(1), u"Updates 1 note."_s);
    test::await(pane->tagBrowser()->rename(u"work"_s));
    TagRenameDialog* dialog = pane->tagBrowser()->renameDialog();
    ASSERT_NE(dialog, nullptr);
    const auto labels = dialog->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == u"Updates 2 notes."_s; }));
    QLineEdit* field = dialog->field();
    EXPECT_EQ(field->accessibleName(), u"New tag name"_s);
    EXPECT_EQ(field->placeholderText(), u"new-tag-name"_s);
    // The field gets focus with the current name selected, so typing replaces it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus() && field->selectedText() == u"work"_s; }, 1000));
    EXPECT_LE(dialog->card()->width(), 420);
    screenshot(u"navigation-rename-dialog"_s);

    // An invalid name stays with its reason under the field; typing clears it.
    field->setText(u"a//b"_s);
    // Return submits; a//b fails validation, and the dialog stays open with the reason.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog->errorText(), u"Use only letters, numbers, dash, underscore, or /"_s);
    EXPECT_TRUE(dialog->isVisible());
    screenshot(u"navigation-rename-dialog-invalid"_s);
    // Any keystroke clears the error.
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_EQ(dialog->errorText(), QString());

    // The same name after trimming just closes: nothing is written.
    const QString before = stamp(first);
    // Trimmed, "  work " equals the current name, so submitting just closes the dialog.
    field->setText(u"  work "_s);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->tagBrowser()->renameDialog() == nullptr; }, 1000));
    EXPECT_EQ(stamp(first), before);
    EXPECT_TRUE(toasts.shown.isEmpty());

    // A failure stays in the dialog; a success closes it, toasts and follows the shown tag.
    test::await(pane->tagBrowser()->rename(u"work"_s));
    dialog = pane->tagBrowser()->renameDialog();
    ASSERT_NE(dialog, nullptr);
    crypto::MasterKey held = crypto::MasterKey::fromBytes(keyBytes);
    // Swaps in an empty master key so the rename fails; held restores the real key afterwards.
    app.setMasterKey(crypto::MasterKey());
    dialog->field()->setText(u"job"_s);
    dialog->submit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->errorText().isEmpty(); }, 2000));
    EXPECT_EQ(dialog->errorText(), u"No master key"_s);
    app.setMasterKey(std::move(held));
    settle();
    dialog->submit();
    // While the save runs, the dialog reports saving and locks the field.
    EXPECT_TRUE(dialog->isSaving());
    EXPECT_TRUE(dialog->field()->isReadOnly());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->tagBrowser()->renameDialog() == nullptr; }, 5000));
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown.first().message, u"Renamed #work to #job"_s);
    // The toast carries the dedupe key tag-rename.
    EXPECT_EQ(toasts.shown.first().dedupeKey, u"tag-rename"_s);
    EXPECT_EQ(toasts.shown.first().type, u"success"_s);
    // The selected tag follows the rename: work/plans becomes job/plans.
    EXPECT_EQ(current, shell::withSelectedTag(u"job/plans"_s));
    settle();
    // Once the index settles, no work tags remain.
    EXPECT_EQ(pane->tagIndex()->tags(), (QStringList{u"job"_s, u"job/plans"_s}));
}

} // namespace
} // namespace penlet::ui
