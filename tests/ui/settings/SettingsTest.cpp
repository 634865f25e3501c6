// The settings screen's rows: each changes its preference (kept on the device and queued for the
// settings rows) and the change shows where it acts; the library rule; sign-out's question.

#include "SettingsFixture.h"

#include "../shell/Find.h"
#include "core/entries/DateTimeFormats.h"
#include "ui/common/SaveFileDialog.h"
#include "ui/common/ToggleSwitch.h"
#include "ui/editor/EditorView.h"
#include "ui/editor/ReactiveEditor.h"
#include "ui/entry/MainPanel.h"
#include "ui/journal/JournalDocHeader.h"
#include "ui/frame/LinkOpener.h"
#include "ui/lists/EntryListModel.h"
#include "ui/lists/EntryListPane.h"
#include "ui/settings/AboutSection.h"
#include "ui/settings/ActionRow.h"
#include "ui/settings/DateFormatRow.h"
#include "ui/settings/FontSizeRow.h"
#include "ui/settings/InfoRow.h"
#include "ui/settings/LibraryRow.h"
#include "ui/settings/SegmentedRow.h"
#include "ui/theme/FontPickerSheet.h"
#include "ui/theme/ThemePickerSheet.h"
#include "ui/transfer/ExportFlow.h"

#include <QFile>
#include <QLabel>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

using penlet::test::findByName;

// Shows a SettingsBody alone in a plain window, outside any frame, so each row can be pressed and
// read directly. The window is themed and laid out with no margins at 1200×900.
class SettingsTest : public test::SettingsFixture
{
protected:
    QWidget window;
    SettingsBody* body = nullptr;

    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The theme is applied to the window before the body is created.
        theme.applyTo(&window);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        body = new SettingsBody(context(), {}, &window);
        row->addWidget(body);
        window.resize(1200, 900);
        window.show();
        QCoreApplication::processEvents();
    }

    template <typename T = QAbstractButton> T* find(const QString& name)
    {
        // A missing widget fails the test with its name but still returns null, which press checks
        // before clicking.
        T* widget = findByName<T>(&window, name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }

    void press(const QString& name)
    {
        if (auto* button = find(name))
            button->click();
        // Events run after each press, so the change has reached the settings, the rows and the
        // listeners before the test reads them.
        QCoreApplication::processEvents();
    }

    QStringList segmentLabels(const QString& rowLabel)
    {
        // Finds the segmented row that contains a label with the given text and returns its button
        // texts in order. The result is empty when no row has that label.
        for (auto* row : body->findChildren<settings::SegmentedRow*>())
            for (QLabel* label : row->findChildren<QLabel*>())
                if (label->text() == rowLabel) {
                    QStringList texts;
                    for (auto* button : row->buttons())
                        texts.append(button->text());
                    return texts;
                }
        return {};
    }

    QString rowWritten(const QString& key) const
    {
        // The search runs from the newest write, so a key written several times returns its latest
        // value. It returns empty if the key was never written.
        for (auto it = rowWrites.crbegin(); it != rowWrites.crend(); ++it)
            if (it->first == key)
                return it->second;
        return {};
    }
};

TEST_F(SettingsTest, EachRowChangesItsSettingOnTheDeviceAndForTheOtherDevices)
{
    const struct
    {
        const char* press;
        const char* setting;
        const char* value;
    } cases[] = {
        {"Sort by Name", "notesSortKey", "name"},
        {"A \u2192 Z", "notesSortDir", "asc"},
        {"Sort by Created", "notesSortKey", "createTime"},
        {"Tags Custom", "tagsSortMode", "custom"},
        {"Date format: Verbal \u00B7 24-hour", "dateTimeFormat", "verbal-24h"},
        {"Default view mode", "editorViewMode", "raw"},
        {"Toggle line numbers", "showLineNumbers", "true"},
        {"Max width", "editorMaxWidth", "full"},
        {"Toggle text wrap", "editorTextWrap", "false"},
        {"Increase editor font size", "editorFontSize", "18"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        press(QString::fromUtf8(c.press));
        const QString setting = QString::fromLatin1(c.setting);
        // Each press must show up in three places: the app settings, the device preferences under
        // their own key, and the queued settings row.
        EXPECT_EQ(shell::settingText(app.settings(), setting), QString::fromLatin1(c.value));
        EXPECT_EQ(preferences.getItem(shell::preferenceKey(setting)), QString::fromLatin1(c.value));
        EXPECT_EQ(rowWritten(setting), QString::fromLatin1(c.value));
    }
    // The rows show what they set.
    EXPECT_EQ(find<settings::FontSizeRow>(u"Editor font size"_s)->valueText(), u"18px"_s);
    EXPECT_EQ(find<settings::ActionRow>(u"Default view mode"_s)->value(), u"Raw markdown"_s);
    EXPECT_TRUE(find<ToggleSwitch>(u"Toggle line numbers"_s)->isChecked());
    EXPECT_FALSE(find<ToggleSwitch>(u"Toggle text wrap"_s)->isChecked());
    int checked = 0;
    // Exactly one date-format row may be checked at a time.
    for (auto* row : body->findChildren<settings::DateFormatRow*>())
        checked += row->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(find<settings::DateFormatRow>(u"Date format: Verbal \u00B7 24-hour"_s)->isChecked());
}

TEST_F(SettingsTest, RowsFollowChangesMadeElsewhereAndTheDirectionWordsFollowTheKey)
{
    // A time key words the direction as Newest and Oldest first, while the name key words it as Z
    // → A and A → Z.
    EXPECT_EQ(segmentLabels(u"Direction"_s), (QStringList{u"Newest first"_s, u"Oldest first"_s}));
    // The direction is set before the key, in the order a sync would deliver them. The rows must
    // follow both without a press.
    app.setNotesSortDir(u"asc"_s);
    app.setNotesSortKey(u"name"_s); // as a sync would
    QCoreApplication::processEvents();
    EXPECT_EQ(segmentLabels(u"Direction"_s), (QStringList{u"Z \u2192 A"_s, u"A \u2192 Z"_s}));
    EXPECT_TRUE(find<settings::SegmentButton>(u"Sort by Name"_s)->isChecked());
    EXPECT_TRUE(find<settings::SegmentButton>(u"A \u2192 Z"_s)->isChecked());
    // Back to a time key: the words change, the stored direction does not.
    press(u"Sort by Edited"_s);
    EXPECT_EQ(segmentLabels(u"Direction"_s), (QStringList{u"Newest first"_s, u"Oldest first"_s}));
    EXPECT_EQ(app.settings().notesSortDir, u"asc"_s);
    // The stored "asc" is now shown as "Oldest first".
    EXPECT_TRUE(find<settings::SegmentButton>(u"Oldest first"_s)->isChecked());

    // Max width walks narrow → wide → full → narrow: three presses from Wide come back to Wide.
    QStringList seen;
    // Starting from Wide, three presses give Full, then Narrow, then Wide again.
    for (int i = 0; i < 3; ++i) {
        press(u"Max width"_s);
        seen.append(find<settings::ActionRow>(u"Max width"_s)->value());
    }
    EXPECT_EQ(seen, (QStringList{u"Full"_s, u"Narrow"_s, u"Wide"_s}));

    // The size buttons stop at their bounds.
    app.setEditorFontSize(21);
    press(u"Increase editor font size"_s);
    EXPECT_EQ(app.settings().editorFontSize, 22);
    EXPECT_FALSE(find(u"Increase editor font size"_s)->isEnabled());
    EXPECT_TRUE(find(u"Decrease editor font size"_s)->isEnabled());
    app.setEditorFontSize(14);
    press(u"Decrease editor font size"_s);
    EXPECT_EQ(app.settings().editorFontSize, 13);
    EXPECT_FALSE(find(u"Decrease editor font size"_s)->isEnabled());

    // Mode and the sync state are read live.
    press(u"Dark mode"_s);
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(theme.state().themeMode(), shell::ThemePreference::Dark);
    app.setSyncStatus(u"offline"_s);
    // The status is read when it changes, so the row shows "offline" without a press.
    EXPECT_EQ(find<settings::InfoRow>(u"Sync status"_s)->value(), u"offline"_s);
    EXPECT_EQ(find<settings::InfoRow>(u"Email"_s)->value(), u"ada@example.org"_s);
}

TEST_F(SettingsTest, ChangesShowInTheListTheDatePillAndTheEditor)
{
    addEntry(u"note"_s, u"# banana"_s);
    addEntry(u"note"_s, u"# cherry"_s);
    // "apple" is added last, so it has the newest edit time.
    addEntry(u"note"_s, u"# apple"_s);
    const QString date = u"2024-05-14T21:30:00.000Z"_s;
    const QString journal = addEntry(u"journal"_s, u"Rain all day"_s, date);

    EntryListPane list(pipelineContext());
    list.setLocation(shell::Location::parse(u"/notes"_s));
    MainPanel panel(pipelineContext());
    panel.resize(1100, 700);
    panel.show();
    panel.setLocation(shell::Location::parse(u"/journal?id="_s + journal));
    // The editor of the journal entry may take up to 10 s to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.editor() != nullptr; }, 10000));
    const auto titles = [&] {
        // The list reloads asynchronously, so the result waits for it to settle and then keeps
        // only entry rows.
        penlet::test::await(list.loader().settled());
        QStringList out;
        for (int i = 0; i < list.model()->rowCount(); ++i)
            if (list.model()->item(i).kind == EntryListItem::Kind::Entry)
                out.append(list.model()->item(i).title);
        return out;
    };
    EXPECT_EQ(titles(), (QStringList{u"apple"_s, u"cherry"_s, u"banana"_s})); // newest edit first

    press(u"Sort by Name"_s);
    // Switching to Name keeps the stored direction, which is descending, so the titles run Z to A.
    EXPECT_EQ(titles(), (QStringList{u"cherry"_s, u"banana"_s, u"apple"_s})); // Z → A
    press(u"A \u2192 Z"_s);
    EXPECT_EQ(titles(), (QStringList{u"apple"_s, u"banana"_s, u"cherry"_s}));

    JournalDocHeader* dateLabel = panel.dateHeader(); // the date pill
    ASSERT_TRUE(dateLabel);
    // The pill starts in the verbose 12-hour format.
    EXPECT_EQ(dateLabel->text(), entries::formatEntryDateTime(date, u"verbose-12h"));
    press(u"Date format: ISO"_s);
    EXPECT_EQ(dateLabel->text(), entries::formatEntryDateTime(date, u"iso"));
    // 21:30 UTC on the 14th falls on the 15th in time zones 2½ hours or more ahead of UTC, so only
    // "2024-05-1" is required.
    EXPECT_TRUE(dateLabel->text().startsWith(u"2024-05-1"_s)) << dateLabel->text().toStdString();

    // The editor's column: the narrowest limit between the editor and the panel.
    const auto columnLimit = [&] {
        // The column width is the smallest maximumWidth from the editor up to the panel, without
        // counting the panel itself.
        int limit = QWIDGETSIZE_MAX;
        for (QWidget* w = panel.editor(); w && w != &panel; w = w->parentWidget())
            limit = std::min(limit, w->maximumWidth());
        return limit;
    };
    // Wide gives 900 px, Full gives no limit, and Narrow gives 640 px.
    EXPECT_EQ(columnLimit(), 900); // wide
    press(u"Max width"_s);
    EXPECT_EQ(columnLimit(), QWIDGETSIZE_MAX); // full
    press(u"Max width"_s);
    EXPECT_EQ(columnLimit(), 640); // narrow

    const auto editorTheme = [&] { return panel.editor()->reactiveEditor()->view()->theme(); };
    press(u"Increase editor font size"_s);
    // The editor theme updates asynchronously, and one press from the default reaches 18.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.editor() && editorTheme().fontSize == 18; }, 2000));

    // The editor font through its picker, which closes after the choice.
    press(u"Editor font"_s);
    auto* picker = qobject_cast<FontPickerSheet*>(body->openSheet());
    ASSERT_TRUE(picker);
    // One picker at a time.
    press(u"Open theme picker"_s);
    // A second picker is refused while one is open, so the font picker stays.
    EXPECT_EQ(body->openSheet(), picker);
    FontRow* inter = nullptr;
    for (FontRow* row : picker->rows())
        if (row->font().id == u"inter")
            inter = row;
    ASSERT_TRUE(inter);
    // The font row is found by its id rather than its position in the picker.
    inter->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.settings().editorFontId, u"inter"_s);
    EXPECT_EQ(find<settings::ActionRow>(u"Editor font"_s)->value(), u"Inter"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.editor() && editorTheme().fontFamily == u"Inter"; }, 2000));
    // The picker closes after a choice, and only then can the theme picker open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return body->openSheet() == nullptr; }, 2000));
    press(u"Open theme picker"_s);
    EXPECT_TRUE(qobject_cast<ThemePickerSheet*>(body->openSheet()));
}

TEST_F(SettingsTest, TheLastLibrarySurfaceCannotBeSwitchedOff)
{
    auto* journal = find<ToggleSwitch>(u"Show Journal in navigation"_s);
    auto* notes = find<ToggleSwitch>(u"Show Notes in navigation"_s);
    ASSERT_TRUE(journal && notes);
    EXPECT_TRUE(journal->isEnabled() && notes->isEnabled());

    // With Notes switched off, Journal is the only surface left, so its switch is disabled.
    notes->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(features.notesEnabled());
    EXPECT_FALSE(notes->isChecked());
    EXPECT_FALSE(journal->isEnabled()) << "the only surface left is locked on";
    EXPECT_EQ(find<settings::LibraryRow>(u"Notes"_s)->status(), u"HIDDEN"_s);
    EXPECT_EQ(find<settings::LibraryRow>(u"Journal"_s)->status(), u"VISIBLE"_s);
    // A real mouse click on the disabled switch is ignored, and Journal stays on.
    QTest::mouseClick(journal, Qt::LeftButton);
    EXPECT_TRUE(features.journalEnabled());
    EXPECT_TRUE(journal->isChecked());
    bool footnote = false;
    // The footnote is counted only if a visible label has exactly this text.
    for (QLabel* label : body->findChildren<QLabel*>())
        footnote = footnote || (label->isVisible() && label->text() == u"At least one must stay enabled."_s);
    EXPECT_TRUE(footnote);

    // A change that reaches the switches another way is refused with their alert, and the rows
    // still show both states as they are.
    EXPECT_FALSE(features.setJournalEnabled(false));
    ASSERT_FALSE(dialogs.asked.isEmpty());
    EXPECT_TRUE(dialogs.asked.last().alert);
    // The refused call leaves the switch showing that Journal is still on.
    EXPECT_TRUE(journal->isChecked());

    notes->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(features.notesEnabled());
    // Once Notes is back on, both switches can be changed again.
    EXPECT_TRUE(journal->isEnabled() && notes->isEnabled());
}

TEST_F(SettingsTest, SignOutAsksFirstAndNamesEntriesThatWouldBeLost)
{
    const struct
    {
        int unsynced;
        const char* adds;
    } cases[] = {
        {0, ""},
        {1, " 1 entry has not reached the server yet and will be lost."},
        {3, " 3 entries have not reached the server yet and will be lost."},
    };
    int made = 0;
    // Each count is tried with both answers: cancel first, then confirm.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unsynced);
        // made carries over between cases, so only the difference is added, giving 0, 1 and 3 new
        // entries in total.
        for (; made < c.unsynced; ++made)
            addEntry(u"note"_s, u"# draft %1"_s.arg(made)); // new entries wait for their first push
        for (const bool answer : {false, true}) {
            dialogs.asked.clear();
            dialogs.answer = answer;
            const int before = signOuts;
            press(u"Sign out"_s);
            // The question is posted asynchronously. qWait(0) then lets the reply reach the
            // sign-out step before counting.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.asked.isEmpty(); }, 5000));
            QTest::qWait(0);
            const shell::DialogRequest& asked = dialogs.asked.first();
            EXPECT_EQ(asked.title, u"Sign out?"_s);
            EXPECT_EQ(asked.message,
                      u"Your local entries will be cleared and sync will stop."_s + QString::fromUtf8(c.adds));
            EXPECT_EQ(asked.confirmLabel, u"Sign out"_s);
            EXPECT_TRUE(asked.destructive);
            // Only a confirmed answer counts a sign-out.
            ASSERT_TRUE(QTest::qWaitFor([&] { return signOuts == before + (answer ? 1 : 0); }, 2000));
            EXPECT_EQ(signOuts, before + (answer ? 1 : 0)) << "cancelling signs nobody out";
        }
    }
}

TEST_F(SettingsTest, ExportRunsOnceHoweverOftenPressedAndLinksReportWhenNothingOpens)
{
    addEntry(u"note"_s, u"# kept"_s);
    const QString path = dir.filePath(u"all.zip"_s);
    // The save dialog is given its answer in advance, so the export writes straight to the
    // temporary path.
    SaveFileDialog::setNextAnswer(path);
    QSignalSpy running(&body->exportFlow(), &ExportFlow::runningChanged);
    auto* row = find<settings::ActionRow>(u"Export everything as .zip"_s);
    ASSERT_TRUE(row);
    row->click();
    EXPECT_EQ(row->text(), u"Exporting\u2026"_s);
    // The second click comes while the first export is still running.
    row->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !body->exportFlow().isRunning(); }, 20000));
    // runningChanged fires once on start and once on finish, so a count of 2 means there was
    // exactly one run.
    EXPECT_EQ(running.count(), 2) << "one run";
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(row->text(), u"Export everything as .zip"_s);

    // The contact row and the credit line, when the system opens nothing.
    QList<QUrl> opened;
    // A handler returning false stands for a system that opened nothing. Each such link must then
    // raise an error dialog.
    LinkOpener::setHandlerForTests([&](const QUrl& url) {
        opened.append(url);
        return false;
    });
    dialogs.asked.clear();
    press(u"Contact"_s);
    body->findChild<settings::FooterCredit*>()->openSite();
    // The handler is cleared before the assertions, so a failed check does not leave it set for
    // later tests.
    LinkOpener::setHandlerForTests({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), u"mailto"_s);
    EXPECT_EQ(opened[1].scheme(), u"https"_s);
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[0].message, u"Could not open email client."_s);
    EXPECT_EQ(dialogs.asked[1].message, u"Could not open link."_s);
    for (const auto& asked : dialogs.asked)
        EXPECT_EQ(asked.title, u"Error"_s);
}

TEST(ToggleSwitch, ThePressSlidesTheKnobAndADisabledSwitchIgnoresPresses)
{
    ToggleSwitch toggle;
    toggle.show();
    QSignalSpy clicked(&toggle, &ToggleSwitch::clicked);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    // Right after the click the knob is still on its way; it must reach 1.0 within 1 s.
    EXPECT_LT(toggle.knobPosition(), 1.0) << "the knob slides rather than jumps";
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle.knobPosition() == 1.0; }, 1000));

    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    // The click on the disabled switch emitted no clicked signal and left the switch on.
    EXPECT_EQ(clicked.count(), 1);

    // Mirroring a value set elsewhere: no slide, no click.
    toggle.setCheckedInstantly(false);
    // setCheckedInstantly puts the knob straight at 0.0 and emits no clicked signal.
    EXPECT_EQ(toggle.knobPosition(), 0.0);
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
} // namespace penlet::ui
