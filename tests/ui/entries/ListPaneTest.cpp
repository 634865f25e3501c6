// The entry list pane over a real database: rows, the row and bulk menus, rename in place, the
// pinned moves, the keyboard and the scroll memory.

#include "core/editing/EntryPipeline.h"
#include "core/entries/TrashRetention.h"
#include "core/shell/UserRequests.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/sync/EntryObservers.h"
#include "core/tags/TagIndex.h"
#include "support/OpenStore.h"
#include "ui/lists/EntryCardDelegate.h"
#include "ui/lists/EntryListModel.h"
#include "ui/lists/EntryListPane.h"
#include "ui/lists/TagChipBar.h"
#include "ui/theme/ThemeService.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

// Answers every confirmation with yes and remembers what was asked.
struct YesToEverything : shell::DialogSink
{
    QStringList asked;
    // answer is called before showDialog returns, so the bulk action completes inside the menu
    // press.
    void showDialog(quint64, const shell::DialogRequest& request, std::function<void(bool)> answer) override
    {
        asked.append(request.message);
        answer(true);
    }
};

// Builds the pane from the store's pipeline context and routes its locationRequested back into
// show(). A click that opens or selects entries therefore updates both `current` and the pane, as
// the app's router would.
class ListPaneTest : public test::OpenStore
{
protected:
    void SetUp() override
    {
        OpenStore::SetUp();
        // The dialog sink is installed before the pane exists. It is cleared in TearDown only
        // after the pane is destroyed.
        shell::UserRequests::instance().setDialogSink(&dialogs);
        pane = std::make_unique<EntryListPane>(
            editing::EntryPipelineContext{localDb, app, observers, changes, clock, timers});
        pane->resize(360, 700);
        pane->show();
        QObject::connect(pane.get(), &EntryListPane::locationRequested,
                         [this](const shell::Location& location) { show(location); });
    }
    void TearDown() override
    {
        pane.reset();
        shell::UserRequests::instance().setDialogSink(nullptr);
    }

    void show(const shell::Location& location)
    {
        // Records the location so tests can read the selection back from `current`, then waits for
        // the list to load.
        current = location;
        pane->setLocation(location);
        settle();
    }

    void settle()
    {
        // Waits for the loader's settled future, then processes events so that model and view
        // updates are delivered.
        test::await(pane->loader().settled());
        QCoreApplication::processEvents();
    }

    QString add(const QString& body)
    {
        // The closure works on its own copies of the key and the clock pointer rather than on
        // fixture members.
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        const QString id = onDb([=](bridge::Connection& db) {
            const store::EntryRecord entry = store::createEntry(db, *c, std::nullopt, u"note"_s, key);
            store::saveEntryBody(db, *c, entry.id, body, key);
            return entry.id;
        });
        // Advancing the clock by 1 s after each add gives every entry a distinct timestamp.
        clock.advanceMs(1000);
        return id;
    }

    store::EntryRecord row(const QString& id)
    {
        // Dereferences the optional, so the id must still exist in the store.
        return *onDb([id](bridge::Connection& db) { return store::getEntryById(db, id); });
    }

    QStringList titles()
    {
        // Only Entry rows are counted. Any other kind of row in the model is skipped.
        QStringList out;
        for (int i = 0; i < pane->model()->rowCount(); ++i)
            if (pane->model()->item(i).kind == EntryListItem::Kind::Entry)
                out.append(pane->model()->item(i).title);
        return out;
    }

    void press(const MenuItems& items, const QString& label)
    {
        // Runs the first item with a matching label. If there is none, it records a non-fatal
        // failure.
        for (const MenuItem& item : items)
            if (item.label == label) {
                item.onPress();
                return;
            }
        ADD_FAILURE() << "no menu item " << label.toStdString();
    }

    void clickRow(const QString& id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QModelIndex index = pane->model()->index(pane->model()->rowOfEntry(id));
        // The row is scrolled into view first, so its visualRect lies inside the viewport when the
        // click lands on its centre.
        pane->view()->scrollTo(index);
        QTest::mouseClick(pane->view()->viewport(), Qt::LeftButton, modifiers,
                          pane->view()->visualRect(index).center());
    }

    // Runs `act`, waits for the write it starts to reach the change feed, then for the list to
    // follow it.
    template <typename Act> void changeBy(Act act)
    {
        // The spy exists before `act` runs, so a publish made synchronously inside it is counted.
        // Otherwise the helper waits up to 5 s for one.
        QSignalSpy published(&changes, &store::EntryChangeFeed::entriesChanged);
        act();
        ASSERT_TRUE(published.count() > 0 || published.wait(5000));
        settle();
    }

    sync::EntryObservers observers;
    YesToEverything dialogs;
    ThemeService theme{preferences};
    std::unique_ptr<EntryListPane> pane;
    shell::Location current;
};

TEST_F(ListPaneTest, RenameInPlaceRewritesTheFirstLineOnlyWhenTheTitleChanged)
{
    // The first line has both a heading marker and emphasis around the title.
    const QString id = add(u"## **Plans**\nbody"_s);
    show(shell::Location::parse(u"/notes"_s));
    // The updatedAt stamp reveals whether any write happened.
    const QString stamp = row(id).updatedAt;

    app.setRenamingEntryId(id);
    QLineEdit* field = pane->renameField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isVisible() && field->hasFocus(); }, 2000));
    EXPECT_EQ(field->text(), u"Plans"_s);
    EXPECT_EQ(field->accessibleName(), u"Rename note"_s);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_FALSE(app.renamingEntryId());

    // The same title with blanks around it writes nothing.
    app.setRenamingEntryId(id);
    // After trimming and dropping the emphasis this equals the current title, so nothing is
    // written. The 200 ms wait gives a wrong write time to show up.
    field->setText(u"  **Plans** "_s);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(200);
    EXPECT_EQ(row(id).updatedAt, stamp);

    // The field shows the plain word; submitting it drops the emphasis, keeps the heading marker.
    app.setRenamingEntryId(id);
    field->setText(u"Plans"_s);
    changeBy([&] { QTest::keyClick(field, Qt::Key_Return); });
    EXPECT_EQ(store::readEntryContent(row(id), keyBytes), u"## Plans\nbody"_s);
    EXPECT_EQ(titles(), QStringList{u"Plans"_s});
}

TEST_F(ListPaneTest, BulkTrashAndRestoreWithTheirConfirmations)
{
    const QString a = add(u"alpha"_s);
    const QString b = add(u"beta"_s);
    const QString c = add(u"gamma"_s);
    // Entry a is open when the second row is Ctrl+clicked.
    show(shell::Location::parse(u"/notes?id="_s + a));

    // Ctrl+click a second row while one is open: both are selected.
    clickRow(b, Qt::ControlModifier);
    EXPECT_TRUE(pane->bulkMode());
    EXPECT_EQ(pane->headerTitle(), u"2 selected"_s);
    // changeBy waits for the trash write. The confirmation message counts the selected entries.
    changeBy([&] { press(pane->bulkMenuItems(), u"Move to Trash"_s); });
    EXPECT_EQ(dialogs.asked.last(), u"Move 2 notes to Trash. After 30 days they're permanently deleted."_s);
    EXPECT_FALSE(pane->bulkMode());
    EXPECT_EQ(titles(), QStringList{u"gamma"_s});
    EXPECT_TRUE(shell::selectedEntryId(current).isEmpty()); // the open entry was among them
    EXPECT_TRUE(row(a).deletedAt && row(b).deletedAt);

    show(shell::Location::parse(u"/trash"_s));
    QStringList trashed = titles(); // trashed at one instant: either order
    trashed.sort();
    EXPECT_EQ(trashed, (QStringList{u"alpha"_s, u"beta"_s}));
    // "Select" enters bulk mode with a. The plain click on b then adds it, since the restore below
    // brings back both.
    press(pane->rowMenuItems(a), u"Select"_s);
    clickRow(b);
    changeBy([&] { press(pane->bulkMenuItems(), u"Restore"_s); });
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_FALSE(row(a).deletedAt || row(b).deletedAt);
    Q_UNUSED(c);
}

TEST_F(ListPaneTest, PinnedEntriesMoveAmongThemselves)
{
    const QString a = add(u"alpha"_s);
    const QString b = add(u"beta"_s);
    add(u"gamma"_s);
    show(shell::Location::parse(u"/notes"_s));
    // The second pin comes 1 s later, and b ends above a, so the most recent pin is listed first.
    changeBy([&] { press(pane->rowMenuItems(a), u"Pin to top"_s); });
    clock.advanceMs(1000);
    changeBy([&] { press(pane->rowMenuItems(b), u"Pin to top"_s); });
    EXPECT_EQ(titles(), (QStringList{u"beta"_s, u"alpha"_s, u"gamma"_s}));
    EXPECT_TRUE(pane->model()->item(pane->model()->rowOfEntry(a)).pinned);

    // Within the notes filter, a has a pinned neighbour above (b) and none below, because gamma is
    // not pinned.
    const lists::PinnedNeighbours neighbours =
        test::await(lists::EntryActions(localDb, app, changes, clock)
                        .pinnedNeighbours(a, store::PinFilter{u"note"_s, {}}));
    EXPECT_TRUE(neighbours.above);
    EXPECT_FALSE(neighbours.below);
    // Moving a up swaps it above b, while gamma stays after both.
    changeBy([&] {
        test::await(lists::EntryActions(localDb, app, changes, clock)
                        .movePin(a, store::PinDirection::Up, store::PinFilter{u"note"_s, {}}));
    });
    EXPECT_EQ(titles(), (QStringList{u"alpha"_s, u"beta"_s, u"gamma"_s}));

    // The pinned section lists only the two pinned entries.
    show(shell::Location::parse(u"/pinned"_s));
    EXPECT_EQ(titles(), (QStringList{u"alpha"_s, u"beta"_s}));
}

TEST_F(ListPaneTest, KeyboardMovesAndOpensAndTheScrollIsRemembered)
{
    for (int i = 0; i < 80; ++i)
        add(u"note %1"_s.arg(i));
    show(shell::Location::parse(u"/notes"_s));
    // Of the 80 entries, only the first page of 30 rows is loaded.
    EXPECT_EQ(pane->model()->rowCount(), 30);

    pane->view()->setFocus();
    pane->view()->setCurrentIndex(pane->model()->index(0));
    // Down from row 0 and then Return opens row 1, which comes back through locationRequested into
    // `current`.
    QTest::keyClick(pane->view(), Qt::Key_Down);
    QTest::keyClick(pane->view(), Qt::Key_Return);
    EXPECT_EQ(shell::selectedEntryId(current), pane->model()->item(1).id);

    // Scrolling near the end loads the next page; the offset is kept per section.
    QScrollBar* bar = pane->view()->verticalScrollBar();
    // Scrolling to the bottom loads the next page of 30.
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(pane->model()->rowCount(), 60);
    // The offset set here must be restored after visiting another section and coming back. The
    // restore may be asynchronous, hence the wait.
    bar->setValue(900);
    show(shell::Location::parse(u"/journal"_s));
    show(shell::Location::parse(u"/notes"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == 900; }, 2000)) << bar->value();
    pane->grab().save(test::artifactPath(u"entries-list-pane-light.png"_s));
}

TEST_F(ListPaneTest, TheNarrowLayoutShowsCardsWithTheirLongerTexts)
{
    // 66 and 96 characters: a row cuts both, a card only the second.
    const QString planning = u"Notes from the quarterly planning meeting with design and research"_s;
    const QString walk =
        u"A walk along the river at dawn, the mist still lying low over the water meadows and the far bank"_s;
    // The heading marker is not part of the title. The 66-character title fits a card whole but is
    // cut to 60 plus "..." in a row.
    const QString a =
        add(u"# "_s + planning + u"\nAgenda, owners and the dates we agreed on for the next two releases"_s);
    // The 96-character title is cut to 80 plus "..." on a card.
    const QString b = add(walk + u"\nHerons, two of them, standing in the shallows"_s);
    // With a blank first line the entry shows as "Untitled" in both layouts.
    const QString c = add(u"\n\nThe first line is blank"_s);
    ManualClock* clk = &clock;
    // Pinning a and giving b an icon adds both decorations to the cards in the screenshots.
    onDb([=](bridge::Connection& db) {
        store::pinEntry(db, *clk, a);
        store::updateEntryIcon(db, *clk, b, u"sun"_s);
    });
    show(shell::Location::parse(u"/notes"_s));

    struct Case
    {
        QString id;
        QString rowTitle;
        QString cardTitle;
    };
    const Case cases[] = {
        {a, planning.left(60) + u"..."_s, planning},
        {b, walk.left(60) + u"..."_s, walk.left(80) + u"..."_s},
        {c, u"Untitled"_s, u"Untitled"_s},
    };
    const auto titleOf = [this](const QString& id) {
        return pane->model()->item(pane->model()->rowOfEntry(id)).title;
    };
    for (const Case& expected : cases)
        EXPECT_EQ(titleOf(expected.id), expected.rowTitle);
    const QModelIndex first = pane->model()->index(pane->model()->rowOfEntry(a));
    // The row height is measured in the row layout to compare with the card height later.
    const int rowHeight = pane->view()->visualRect(first).height();

    pane->setNarrow(true);
    QCoreApplication::processEvents();
    for (const Case& expected : cases)
        EXPECT_EQ(titleOf(expected.id), expected.cardTitle);
    EXPECT_GT(pane->view()->visualRect(first).height(), rowHeight);
    EXPECT_EQ(pane->view()->visualRect(first).height(), EntryCardDelegate::CARD_HEIGHT);
    // The accessible text joins the full title and the first body line with ". ".
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
              planning + u". Agenda, owners and the dates we agreed on for the next two releases"_s);
    const auto showsLabel = [this](const QString& text) {
        const QList<QLabel*> labels = pane->findChildren<QLabel*>();
        return std::any_of(labels.cbegin(), labels.cend(),
                           [&](const QLabel* label) { return label->isVisible() && label->text() == text; });
    };
    EXPECT_EQ(pane->headerTitle(), u"Notes"_s);
    // The narrow header shows the count as "3 notes", while the wide layout shows "3".
    EXPECT_TRUE(showsLabel(u"3 notes"_s));

    // Rename in place opens on the card's title.
    app.setRenamingEntryId(b);
    QLineEdit* field = pane->renameField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isVisible(); }, 2000));
    const QRect card = pane->view()->visualRect(pane->model()->index(pane->model()->rowOfEntry(b)));
    // The rename field must sit on b's card. Both y positions are printed on failure.
    EXPECT_TRUE(card.contains(field->geometry().center())) << field->geometry().y() << " in " << card.y();
    QTest::keyClick(field, Qt::Key_Escape);

    for (const auto mode : {shell::ThemePreference::Light, shell::ThemePreference::Dark}) {
        theme.state().setThemeMode(mode);
        // Leaving and returning makes the cards fade in again before each screenshot.
        pane->setLocation(shell::Location::parse(u"/journal"_s)); // a fresh list fades in again
        settle();
        pane->setLocation(shell::Location::parse(u"/notes"_s));
        settle();
        QTest::qWait(EntryCardDelegate::FADE_MAX_DELAY_MS + EntryCardDelegate::FADE_MS + 100);
        const QString suffix = mode == shell::ThemePreference::Light ? u"light"_s : u"dark"_s;
        pane->grab().save(test::artifactPath(u"entries-cards-"_s + suffix + u".png"_s));
    }
    theme.state().setThemeMode(shell::ThemePreference::Light);

    // Back in the three panes: rows again.
    pane->setNarrow(false);
    QCoreApplication::processEvents();
    // Switching back to the wide layout restores the row height and the 60-character titles.
    EXPECT_EQ(pane->view()->visualRect(pane->model()->index(pane->model()->rowOfEntry(a))).height(),
              rowHeight);
    EXPECT_EQ(titleOf(a), planning.left(60) + u"..."_s);
    EXPECT_TRUE(showsLabel(u"3"_s));
}

// The narrow notes screen: tag chips filter the list, a pull past the top reads it again and asks
// for a sync, and the trash carries its retention notice and the narrow empty texts.
TEST_F(ListPaneTest, TheNarrowScreensFilterByChipRefreshWhenPulledAndExplainTheTrash)
{
    add(u"Plan\n#work"_s);
    add(u"Garden\n#home"_s);
    // The tag index must settle before the chips can list the tags. The sync trigger counts sync
    // requests.
    tags::TagIndex index(localDb, app);
    test::await(index.settled());
    int syncs = 0;
    observers.setSyncTrigger([&syncs] { ++syncs; });
    pane->setTagIndex(&index);
    pane->setNarrow(true);
    show(shell::Location::parse(u"/notes"_s));

    TagChipBar* chips = pane->tagChips();
    ASSERT_TRUE(chips->isVisible());
    QStringList labels;
    for (QToolButton* chip : chips->chips())
        labels.append(chip->text());
    // "All" comes first, then the tags sorted with a leading '#'. Chip 2 is #work, whose selection
    // is stored without the '#'.
    EXPECT_EQ(labels, (QStringList{u"All"_s, u"#home"_s, u"#work"_s}));
    QTest::mouseClick(chips->chips().at(2), Qt::LeftButton);
    settle();
    EXPECT_EQ(shell::selectedTag(current), u"work"_s);
    EXPECT_EQ(titles(), QStringList{u"Plan"_s});
    EXPECT_TRUE(chips->chips().at(2)->isChecked());
    EXPECT_FALSE(chips->chips().at(0)->isChecked());
    QTest::qWait(EntryCardDelegate::FADE_MAX_DELAY_MS + EntryCardDelegate::FADE_MS +
                 100); // the cards' entrance
    pane->grab().save(test::artifactPath(u"entries-narrow-chips-light.png"_s));
    // Clicking "All" clears the filter, and both entries return.
    QTest::mouseClick(chips->chips().at(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(titles().size(), 2);

    // Written behind the list's back: only a pull shows it. One notch scrolls nothing and pulls
    // too little; the second pulls far enough.
    const QString id = add(u"Arrived meanwhile"_s);
    const QPoint at = pane->view()->viewport()->rect().center();
    const auto notch = [&] {
        // One upward wheel notch (angle delta +120) at the viewport centre, sent synchronously to
        // the viewport.
        QWheelEvent wheel(at, pane->view()->viewport()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pane->view()->viewport(), &wheel);
    };
    notch();
    EXPECT_FALSE(pane->refreshing());
    notch();
    // The second notch starts a refresh and exactly one sync request. Once the refresh ends, the
    // new entry is listed.
    EXPECT_EQ(syncs, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pane->refreshing(); }, 5000));
    EXPECT_GE(pane->model()->rowOfEntry(id), 0);

    // In the trash the tag chips are hidden and the retention notice is shown.
    show(shell::Location::parse(u"/trash"_s));
    EXPECT_FALSE(chips->isVisible());
    EXPECT_TRUE(pane->retentionNotice()->isVisible());
    EXPECT_EQ(pane->retentionNotice()->text(), entries::trashRetentionNotice());
    const auto showsLabel = [this](const QString& text) {
        const QList<QLabel*> labels = pane->findChildren<QLabel*>();
        return std::any_of(labels.cbegin(), labels.cend(),
                           [&](const QLabel* label) { return label->isVisible() && label->text() == text; });
    };
    EXPECT_TRUE(showsLabel(u"Trash is empty"_s));
    EXPECT_TRUE(showsLabel(u"Deleted entries will appear here"_s));
    // Shown whole, not cut at the label's edge.
    for (QLabel* label : pane->findChildren<QLabel*>()) {
        if (label->isVisible() && label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
        }
    }
    pane->grab().save(test::artifactPath(u"entries-narrow-trash-empty-light.png"_s));
}

} // namespace
} // namespace penlet::ui
