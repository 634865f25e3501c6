// The journal in the list pane and the main panel over a real database: the list/calendar toggle,
// the month kept in the navigation state, the dots, opening days, the date pill and the dialog.

#include "core/entries/DateTimeFormats.h"
#include "core/entries/EntryDates.h"
#include "core/shell/NavigationState.h"
#include "core/store/EntryRepository.h"
#include "core/sync/EntryObservers.h"
#include "support/OpenStore.h"
#include "ui/entry/MainPanel.h"
#include "ui/journal/CalendarGrid.h"
#include "ui/journal/DateTimePickerModal.h"
#include "ui/journal/DayCell.h"
#include "ui/journal/JournalCalendarView.h"
#include "ui/journal/JournalDocHeader.h"
#include "ui/journal/MonthHeader.h"
#include "ui/lists/EntryCardDelegate.h"
#include "ui/lists/EntryListModel.h"
#include "ui/lists/EntryListPane.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QTime>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

// Builds the stored timestamp for a local wall-clock moment, so expectations compare against the
// same string the app writes; localAt(2024, 5, 14, 23, 58) is the 23:58 the pill later shows as
// 11:58 PM.
QString localAt(int y, int mo, int d, int h, int mi)
{
    return toIsoTimestamp(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime));
}

// Returns the first visible descendant of type W with that accessible name, or nullptr; hidden
// widgets are skipped so a closed dialog awaiting deletion, or a toggle button not currently
// shown, never matches.
template <typename W = QWidget> W* named(QWidget* root, const QString& name)
{
    for (W* w : root->findChildren<W*>())
        if (w->accessibleName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Lays out a list pane and a main panel side by side over the test database and feeds every
// location either widget asks for back into both, as the shell would, recording it in current.
class JournalTest : public test::OpenStore
{
protected:
    void SetUp() override
    {
        OpenStore::SetUp();
        window.resize(1000, 720);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Both widgets get the same database, app state, observers, changes, clock and timers, so
        // a write made through the panel reaches the pane's list and calendar.
        const editing::EntryPipelineContext context{localDb, app, observers, changes, clock, timers};
        pane = new EntryListPane(context, &window);
        pane->setFixedWidth(360);
        // The pane keeps its calendar month in this state rather than in itself, which is why the
        // month survives leaving the section in the first test.
        pane->setNavigationState(&navigation);
        panel = new MainPanel(context, &window);
        row->addWidget(pane);
        row->addWidget(panel, 1);
        // A click that changes the location goes through show(), so both widgets and current
        // update together.
        QObject::connect(pane, &EntryListPane::locationRequested,
                         [this](const shell::Location& l) { show(l); });
        QObject::connect(panel, &MainPanel::locationRequested, [this](const shell::Location& l) { show(l); });
        window.show();
    }

    void show(const shell::Location& location)
    {
        current = location;
        pane->setLocation(location);
        panel->setLocation(location);
        // Waits for the pane's loader to finish the new location, then flushes queued events so
        // assertions see the updated list.
        test::await(pane->loader().settled());
        QCoreApplication::processEvents();
    }

    QString add(const QString& date, const QString& body = u"# day"_s)
    {
        // The lambda captures copies of the key and a pointer to the clock.
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        const QString id = onDb([=](bridge::Connection& db) {
            const store::EntryRecord e = store::createEntry(db, *c, date, u"journal"_s, key);
            store::updateEntryContent(db, *c, e.id, body, key);
            return e.id;
        });
        // The manual clock moves on 1 s after each write, so successive writes get distinct,
        // increasing times.
        clock.advanceMs(1000);
        return id;
    }

    store::EntryRecord row(const QString& id)
    {
        // Dereferences the optional result, so the entry must exist.
        return *onDb([id](bridge::Connection& db) { return store::getEntryById(db, id); });
    }

    // nullptr whenever the pane has no calendar view.
    CalendarGrid* grid() { return pane->calendarView() ? pane->calendarView()->grid() : nullptr; }

    // Linear search of the current grid by accessible name such as "14 May 2024"; returns nullptr
    // for a day outside the shown grid, and grid() must be non-null.
    DayCell* cell(const QString& name)
    {
        for (DayCell* c : grid()->cells())
            if (c->accessibleName() == name)
                return c;
        return nullptr;
    }

    void settleCalendar()
    {
        // Waits up to 5 s for the calendar's date loading to go idle, so the dots reflect the
        // database.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->calendarView()->dates().idle(); }, 5000));
        QCoreApplication::processEvents();
    }

    // The open dialog; a closed one is hidden until it is deleted.
    DateTimePickerModal* modal()
    {
        for (DateTimePickerModal* m : window.findChildren<DateTimePickerModal*>())
            if (m->isVisible())
                return m;
        return nullptr;
    }

    void click(QWidget* w)
    {
        // A failed ASSERT here returns only from this helper; the calling test carries on.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // Members are destroyed in reverse order, so window, with the pane and panel it owns, goes
    // before navigation and observers, which those widgets were given.
    sync::EntryObservers observers;
    ThemeService theme{preferences};
    // The calendar starts on May 2024 from this state, and the tests expect 14 May to carry the
    // today outline.
    shell::NavigationState navigation{QDate(2024, 5, 14)};
    QWidget window;
    EntryListPane* pane = nullptr;
    MainPanel* panel = nullptr;
    shell::Location current;
};

TEST_F(JournalTest, TheCalendarKeepsItsMonthInTheNavigationStateAndWrapsYears)
{
    show(shell::Location::parse(u"/journal"_s));
    // Switching to the calendar is a location change: the pane asks for ?view=calendar and show()
    // applies it.
    click(named<QToolButton>(pane, u"Calendar view"_s));
    EXPECT_EQ(current.toString(), u"/journal?view=calendar"_s);
    ASSERT_TRUE(pane->showsCalendar());
    EXPECT_EQ(grid()->header()->label(), u"May 2024"_s);
    EXPECT_TRUE(cell(u"14 May 2024"_s)->marks().todayOutline);
    // The grid starts on the Monday before the 1st: 29 and 30 April, 31 May days and 1 and 2 June
    // make 35 cells.
    EXPECT_EQ(grid()->cells().size(), 35); // Wednesday the 1st, 31 days: five rows

    click(grid()->header()->nextButton());
    // calendarMonth() is zero-based: May is 4, so one press of next gives 5, June.
    EXPECT_EQ(navigation.calendarMonth(), 5);
    EXPECT_EQ(grid()->header()->label(), u"June 2024"_s);
    // The month outlives the view and the section.
    show(shell::Location::parse(u"/notes"_s));
    show(shell::Location::parse(u"/journal?view=calendar"_s));
    EXPECT_EQ(grid()->header()->label(), u"June 2024"_s);
    // Monday 27 May to Sunday 30 June: 5 leading days plus 30 make 35.
    EXPECT_EQ(grid()->cells().size(), 35); // Saturday the 1st, 30 days: five rows

    // Month 11 is December 2024, so next wraps to January 2025 and two presses back reach November
    // 2024.
    navigation.setCalendarMonth(2024, 11);
    click(grid()->header()->nextButton());
    EXPECT_EQ(grid()->header()->label(), u"January 2025"_s);
    click(grid()->header()->previousButton());
    click(grid()->header()->previousButton());
    EXPECT_EQ(grid()->header()->label(), u"November 2024"_s);
    navigation.setCalendarMonth(2025, 2);
    // Month 2 is March 2025; counting from Monday 24 February, 5 leading days plus 31 make 36,
    // which needs a sixth row of 7, so 42 cells.
    EXPECT_EQ(grid()->cells().size(), 42); // Saturday the 1st, 31 days: six rows
    // The sixth row must also fit inside the window, not only exist.
    EXPECT_TRUE(grid()->cells().last()->isVisible());

    click(named<QToolButton>(pane, u"List view"_s));
    // The list view drops the view parameter entirely.
    EXPECT_EQ(current.toString(), u"/journal"_s);
    EXPECT_FALSE(pane->showsCalendar());
}

TEST_F(JournalTest, DaysShowOneDotAndOpenTheLatestEntryOrOneNewEntry)
{
    // Both entries fall on the 14th; editing morning afterwards makes it the most recently
    // updated, and the click below expects it to open even though evening is later in the day.
    const QString morning = add(localAt(2024, 5, 14, 8, 0));
    const QString evening = add(localAt(2024, 5, 14, 21, 0));
    onDb([&](bridge::Connection& db) {
        store::updateEntryContent(db, clock, morning, u"# edited"_s, keyBytes);
    });
    const QString binned = add(localAt(2024, 5, 20, 9, 0));
    // A soft-deleted entry keeps its date but earns no dot.
    onDb([&](bridge::Connection& db) { store::softDeleteEntry(db, clock, binned); });
    clock.advanceMs(1000);
    show(shell::Location::parse(u"/journal?view=calendar"_s));
    settleCalendar();
    EXPECT_TRUE(cell(u"14 May 2024"_s)->marks().dot);
    EXPECT_FALSE(cell(u"20 May 2024"_s)->marks().dot);

    click(cell(u"14 May 2024"_s));
    // Opening a day selects an entry in the location; the wait covers the lookup finishing after
    // the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell::selectedEntryId(current) == morning; }, 5000));
    Q_UNUSED(evening);

    // Two presses before the first is answered make one entry, dated noon, and open it.
    DayCell* empty = cell(u"15 May 2024"_s);
    click(empty);
    click(empty);
    // Waits for any selected id other than morning, which can only be the entry created for the
    // 15th.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString id = shell::selectedEntryId(current);
            return !id.isEmpty() && id != morning;
        },
        5000));
    const store::EntryRecord made = row(shell::selectedEntryId(current));
    // A day opened with no entry gets one dated at 12:00 local time.
    EXPECT_EQ(made.date, localAt(2024, 5, 15, 12, 0));
    settleCalendar();
    EXPECT_TRUE(cell(u"15 May 2024"_s)->marks().dot); // the dot follows the change feed
    const qint64 count = onDb([](bridge::Connection& db) { return store::getEntryCount(db, u"journal"_s); });
    EXPECT_EQ(count, 3); // two on the 14th, one on the 15th (the binned one is not counted)
}

TEST_F(JournalTest, TheDateDialogMovesTheEntryInTheListAndTheCalendar)
{
    // moved starts on 14 May and other on 1 June; the list puts later dates first, so other stays
    // above moved until the date changes.
    const QString moved = add(localAt(2024, 5, 14, 23, 58));
    const QString other = add(localAt(2024, 6, 1, 9, 0));
    show(shell::Location::parse(u"/journal?id="_s + moved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->dateHeader()->isVisible(); }, 5000));
    JournalDocHeader* pill = panel->dateHeader();
    // The pill's text is the verbose-12h format of the stored date.
    EXPECT_EQ(pill->text(), entries::formatEntryDateTime(localAt(2024, 5, 14, 23, 58), u"verbose-12h"));
    EXPECT_EQ(pill->text(), u"Tuesday, May 14, 2024 \u00B7 11:58 PM"_s);
    EXPECT_EQ(pill->accessibleName(), u"Edit date and time"_s);
    // True when a's list row comes before b's.
    const auto above = [&](const QString& a, const QString& b) {
        return pane->model()->rowOfEntry(a) < pane->model()->rowOfEntry(b);
    };
    EXPECT_TRUE(above(other, moved));

    click(pill);
    DateTimePickerModal* dialog = modal();
    ASSERT_NE(dialog, nullptr);
    QWidget* card = dialog->panel();
    EXPECT_EQ(named<QToolButton>(card, u"Time"_s)->text(), u"11:58"_s);
    EXPECT_TRUE(named<QToolButton>(card, u"PM"_s)->isChecked());
    EXPECT_EQ(dialog->dayCells().size(), 42);
    EXPECT_TRUE(dialog->dayCells().first()->marks().faded); // 29 April
    EXPECT_EQ(dialog->dayCells().first()->accessibleName(), u"29 May 2024"_s);
    // Cell 15 is 29 April plus 15 days, the 14th.
    EXPECT_TRUE(dialog->dayCells()[15]->marks().selected); // the 14th

    click(named<QToolButton>(card, u"Time"_s));
    // Pressing the time button opens the hour and minute list.
    ASSERT_TRUE(dialog->timeListOpen());
    EXPECT_TRUE(named<QToolButton>(card, u"Minute 00"_s)->isChecked());
    EXPECT_TRUE(named<QToolButton>(card, u"Hour 11"_s)->isChecked());
    window.grab().save(test::artifactPath(u"journal-date-dialog-time-light.png"_s));
    // With AM chosen, hour 12 is midnight, 0; switching to PM makes it noon, 12, without touching
    // the hour button again.
    click(named<QToolButton>(card, u"AM"_s));
    click(named<QToolButton>(card, u"Hour 12"_s));
    EXPECT_EQ(dialog->value().time().hour(), 0);
    click(named<QToolButton>(card, u"PM"_s));
    EXPECT_EQ(dialog->value().time().hour(), 12);
    click(named<QToolButton>(card, u"Minute 30"_s));
    // Choosing a minute closes the list, and the button shows 12:30 in 12-hour form.
    EXPECT_FALSE(dialog->timeListOpen());
    EXPECT_EQ(named<QToolButton>(card, u"Time"_s)->text(), u"12:30"_s);

    // The last row's 9 June switches the grid to June.
    click(dialog->dayCells().last());
    // shownMonth is zero-based: {2024, 5} is June, whose grid starts on Monday 27 May.
    EXPECT_EQ(dialog->shownMonth(), (journal::CalendarMonth{2024, 5}));
    EXPECT_EQ(dialog->dayCells().first()->day(), QDate(2024, 5, 27));
    click(named<QToolButton>(card, u"Save date"_s));
    // modal() ignores hidden dialogs, so it turns null as soon as the dialog closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modal() == nullptr; }, 2000));

    // 9 June comes from the last cell and 12:30 from the time list; the write completes later, so
    // the database, the pill and the list order are each polled.
    const QString saved = localAt(2024, 6, 9, 12, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row(moved).date == saved; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->text().startsWith(u"Sunday, June 9, 2024"_s); }, 5000));
    // 9 June is now later than 1 June, so moved rises above other.
    ASSERT_TRUE(QTest::qWaitFor([&] { return above(moved, other); }, 5000));

    // Cancel keeps the date; the calendar shows the new day.
    click(pill);
    ASSERT_NE(modal(), nullptr);
    // Today changes only the dialog's pending value; Cancel discards it, as the unchanged date
    // below shows.
    click(named<QToolButton>(modal()->panel(), u"Today"_s));
    click(named<QToolButton>(modal()->panel(), u"Cancel"_s));
    EXPECT_EQ(modal(), nullptr);
    EXPECT_EQ(row(moved).date, saved);
    // Month 5 is June, so the grid shows the moved entry's new day.
    navigation.setCalendarMonth(2024, 5);
    show(shell::Location::parse(u"/journal?view=calendar&id="_s + moved));
    settleCalendar();
    EXPECT_TRUE(cell(u"9 June 2024"_s)->marks().dot);
}

TEST_F(JournalTest, AnEntryInTheTrashShowsItsDateWithoutTheButton)
{
    const QString id = add(localAt(2024, 5, 14, 9, 5));
    onDb([&](bridge::Connection& db) { store::softDeleteEntry(db, clock, id); });
    show(shell::Location::parse(u"/trash?id="_s + id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->dateHeader()->isVisible(); }, 5000));
    JournalDocHeader* pill = panel->dateHeader();
    // An unpressable pill has the date text as its accessible name, and no widget carries the edit
    // name.
    EXPECT_FALSE(pill->pressable());
    EXPECT_EQ(pill->accessibleName(), pill->text());
    EXPECT_EQ(named<QWidget>(panel, u"Edit date and time"_s), nullptr);
    // Clicking the plain pill opens no dialog.
    click(pill);
    EXPECT_EQ(modal(), nullptr);
    // The pill is narrower by the glyph than the pressable one.
    const int plainWidth = pill->sizeHint().width();
    pill->setPressable(true);
    EXPECT_GT(pill->sizeHint().width(), plainWidth);
}

TEST_F(JournalTest, TheNarrowJournalListsCardsWithoutTheCalendar)
{
    const QString title = u"A walk along the river that took the whole of a long afternoon"_s; // 64
    add(localAt(2024, 5, 2, 9, 0), u"# "_s + title + u"\nThe water was high."_s);
    add(localAt(2024, 5, 3, 9, 0));
    // In narrow mode the pane lists cards even for ?view=calendar; leaving narrow mode at the end
    // brings the calendar back for the same location.
    pane->setNarrow(true);
    show(shell::Location::parse(u"/journal?view=calendar"_s));
    EXPECT_FALSE(pane->showsCalendar());
    EXPECT_EQ(named<QToolButton>(pane, u"Calendar view"_s), nullptr);
    EXPECT_EQ(named<QToolButton>(pane, u"Collapse list"_s), nullptr);
    EXPECT_NE(named<QToolButton>(pane, u"New journal entry"_s), nullptr);
    EXPECT_EQ(pane->headerTitle(), u"Journal"_s);
    // Cards cut titles after 80 characters, rows after 60.
    const int walk = pane->model()->rowCount() - 1;
    EXPECT_EQ(pane->model()->item(walk).title, title);
    // Waits for the most delayed card fade plus its duration and 100 ms of slack before grabbing.
    QTest::qWait(EntryCardDelegate::FADE_MAX_DELAY_MS + EntryCardDelegate::FADE_MS +
                 100); // the cards' entrance
    pane->grab().save(test::artifactPath(u"journal-narrow-cards-light.png"_s));
    pane->setNarrow(false);
    // At 64 characters the title fits a card's 80 but not a row's 60, so the wide list shows the
    // first 60 plus an ellipsis.
    EXPECT_EQ(pane->model()->item(walk).title, title.left(60) + u"..."_s);
    EXPECT_TRUE(pane->showsCalendar());
}

// The calendar and the date dialog in a light and a dark theme, for people to look at.
TEST_F(JournalTest, Screenshots)
{
    add(localAt(2024, 5, 3, 9, 0));
    add(localAt(2024, 5, 9, 9, 0));
    const QString open = add(localAt(2024, 5, 21, 18, 45), u"# Long walk\nAlong the river."_s);
    // Each theme is applied and the same location shown again, so both screenshots have the
    // calendar, its dots and the open entry.
    for (const bool dark : {false, true}) {
        theme.state().setThemeMode(dark ? shell::ThemePreference::Dark : shell::ThemePreference::Light);
        const QString mode = dark ? u"dark"_s : u"light"_s;
        show(shell::Location::parse(u"/journal?view=calendar&id="_s + open));
        settleCalendar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->dateHeader()->isVisible(); }, 5000));
        EXPECT_TRUE(cell(u"3 May 2024"_s)->marks().dot);
        EXPECT_TRUE(cell(u"21 May 2024"_s)->marks().dot);
        // Waits out the editor's fade before grabbing.
        QTest::qWait(MainPanel::FADE_MS + 100); // the editor fades in
        window.grab().save(test::artifactPath(u"journal-calendar-%1.png"_s.arg(mode)));
        click(panel->dateHeader());
        ASSERT_NE(modal(), nullptr);
        // A short wait lets the dialog paint before the grab.
        QTest::qWait(20);
        window.grab().save(test::artifactPath(u"journal-date-dialog-%1.png"_s.arg(mode)));
        // Cancelling closes the dialog so the next pass starts without one.
        modal()->cancel();
    }
}

} // namespace
} // namespace penlet::ui
