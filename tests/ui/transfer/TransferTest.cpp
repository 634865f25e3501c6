// Export to a chosen file and the import sheet, over a real database: what the archive holds, the
// sheet's phases with their texts, the entries written, and a cancel that keeps what was written.

#include "core/shell/UserRequests.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/transfer/ImportPreparation.h"
#include "core/transfer/ZipWriter.h"
#include "support/OpenStore.h"
#include "ui/common/OpenFileDialog.h"
#include "ui/common/SaveFileDialog.h"
#include "ui/theme/ThemeService.h"
#include "ui/transfer/ExportFlow.h"
#include "ui/transfer/ImportSheet.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace penlet::ui {
namespace {

// Answers every dialog at once and remembers it.
struct Dialogs : shell::DialogSink, shell::ToastSink
{
    // Every dialog request shown, in order.
    QList<shell::DialogRequest> asked;
    QList<shell::Toast> toasts;
    // Each request is recorded and answered true at once, so a flow awaiting an answer goes on
    // without a window.
    void showDialog(quint64, const shell::DialogRequest& request, std::function<void(bool)> answer) override
    {
        asked.append(request);
        answer(true);
    }
    // Toasts are only recorded.
    void showToast(const shell::Toast& toast) override { toasts.append(toast); }
};

// Returns the first visible descendant of type T with exactly this accessible name, or null if
// none matches.
template <typename T = QWidget> T* findByName(QWidget* root, const QString& name)
{
    for (T* child : root->findChildren<T*>())
        if (child->accessibleName() == name && child->isVisible())
            return child;
    return nullptr;
}

// True if any visible label shows exactly this text.
bool hasText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

class TransferTest : public test::OpenStore
{
protected:
    // A pool of the fixture's own, shared by the transfer context and the zip writer.
    QThreadPool pool;
    // The theme reads the fixture's preferences, so the mode set in a test reaches the sheet
    // styled through it.
    ThemeService theme{preferences};
    QWidget window;
    Dialogs dialogs;

    void SetUp() override
    {
        OpenStore::SetUp();
        // Requests go to the recorder instead of a window. TearDown clears both sinks, so no later
        // test reaches this fixture's object.
        shell::UserRequests::instance().setDialogSink(&dialogs);
        shell::UserRequests::instance().setToastSink(&dialogs);
        theme.applyTo(&window);
        window.resize(900, 760);
        window.show();
    }
    void TearDown() override
    {
        shell::UserRequests::instance().setDialogSink(nullptr);
        shell::UserRequests::instance().setToastSink(nullptr);
    }

    // Bundles the database, app, change feed, clock and pool that the export flow and the import
    // sheet work on.
    TransferContext context() { return {localDb, app, changes, clock, pool}; }

    // Creates a note entry and saves its body, both with key, and returns the new id. An empty key
    // means the fixture's own key.
    QString addNote(const QString& body, QByteArray key = {})
    {
        if (key.isEmpty())
            key = keyBytes;
        // The lambda copies what it captures, so the clock is taken as a pointer in order to use
        // the fixture's own clock inside onDb.
        ManualClock* c = &clock;
        return onDb([=](bridge::Connection& db) {
            const store::EntryRecord entry = store::createEntry(db, *c, std::nullopt, u"note"_s, key);
            store::saveEntryBody(db, *c, entry.id, body, key);
            return entry.id;
        });
    }

    QList<store::EntryRecord> entries()
    {
        return onDb([](bridge::Connection& db) { return store::getAllEntries(db); });
    }

    // Writes the members as a zip stamped with the clock's time into the temp folder and returns
    // its path.
    QString writeArchive(const QString& name, const QList<transfer::ZipEntry>& members)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(transfer::writeZipBytes(members, clock.now(), pool));
        return path;
    }

    ImportSheet* openSheet()
    {
        auto* sheet = new ImportSheet(&window, context());
        sheet->setAnimated(false);
        sheet->open();
        // processEvents lets the sheet lay itself out before the checks.
        QCoreApplication::processEvents();
        return sheet;
    }

    void press(QWidget* sheet, const QString& name)
    {
        auto* button = findByName<QAbstractButton>(sheet, name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
    }

    // Waits up to 20 seconds for the sheet to reach phase.
    static bool reach(ImportSheet* sheet, ImportSheet::Phase phase)
    {
        return QTest::qWaitFor([&] { return sheet->phase() == phase; }, 20000);
    }

    void shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        window.grab().save(test::artifactPath(name));
    }
};

TEST_F(TransferTest, ExportWritesWhatImportReadsAndNamesWhatItLeftOut)
{
    addNote(u"# Groceries\nmilk #home"_s);
    addNote(u"# Plans\nsummer"_s);
    // This note is sealed with a different key, so export cannot read it and must leave it out.
    addNote(u"# Sealed elsewhere\n"_s, QByteArray(32, '\x22')); // a key this device does not hold

    const QString path = dir.filePath(u"backup.zip"_s);
    // The next save dialog answers with this path at once.
    SaveFileDialog::setNextAnswer(path);
    ExportFlow flow(context(), &window);
    QSignalSpy running(&flow, &ExportFlow::runningChanged);
    test::await(flow.run());
    // runningChanged fires twice, once when the run starts and once when it ends.
    ASSERT_EQ(running.count(), 2);
    EXPECT_FALSE(flow.isRunning());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const transfer::PreparedImport readBack = transfer::prepareImport(file.readAll());
    ASSERT_TRUE(readBack.manifest.has_value());
    // Only the two readable notes are in the manifest and the file list.
    EXPECT_EQ(readBack.manifest->count, 2);
    ASSERT_EQ(readBack.total, 2);
    QStringList bodies;
    for (const transfer::ImportFile& f : readBack.files)
        bodies.append(f.items.first().body);
    // The exported body gains a trailing newline.
    EXPECT_TRUE(bodies.contains(u"# Groceries\nmilk #home\n"_s)) << bodies.join(u'|').toStdString();

    // Not a quiet success: the left-out entry is named in an alert, and no success toast claims more.
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title.value_or(QString()), u"Export incomplete"_s);
    EXPECT_EQ(
        dialogs.asked[0].message,
        u"Exported 2 entries to backup.zip. 1 entry could not be decrypted and is not in the archive."_s);
    // No success toast is shown alongside the alert.
    EXPECT_TRUE(dialogs.toasts.isEmpty());

    // A file that cannot be written is a failed export, told as one, and the flow is ready again.
    SaveFileDialog::setNextAnswer(dir.filePath(u"no-such-folder/backup.zip"_s));
    // The path lies in a folder that does not exist.
    test::await(flow.run());
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[1].message, u"Failed to export entries."_s);
    EXPECT_EQ(dialogs.asked[1].title.value_or(QString()), u"Export error"_s);
    EXPECT_FALSE(flow.isRunning());

    // Without a key nothing is read and the alert says why.
    app.setMasterKey(crypto::MasterKey());
    test::await(flow.run());
    ASSERT_EQ(dialogs.asked.size(), 3);
    EXPECT_EQ(dialogs.asked[2].message, u"Master key not available."_s);
    EXPECT_EQ(dialogs.asked[2].title.value_or(QString()), u"Error"_s);
}

class ImportSheetTest : public TransferTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ImportSheetTest, WalksThePhasesToTheResult)
{
    const bool dark = GetParam();
    theme.state().setThemeMode(dark ? shell::ThemePreference::Dark : shell::ThemePreference::Light);
    const QString mode = dark ? u"dark"_s : u"light"_s;
    // Four members: a note in a folder, a note named like a daily note, an image and a CSV file.
    // The last two are skipped.
    const QString archive = writeArchive(u"notes.zip"_s, {{u"Work Stuff/Plan.md"_s, "Plan body"},
                                                          {u"Daily/2024-01-15.md"_s, "# Monday\nran"},
                                                          {u"photo.png"_s, "\x89PNG"},
                                                          {u"table.csv"_s, "a,b"}});

    ImportSheet* sheet = openSheet();
    EXPECT_EQ(sheet->accessibleName(), u"Close import"_s);
    EXPECT_TRUE(hasText(sheet, u"Private by design"_s));
    shoot(u"import-idle-"_s + mode + u".png"_s);

    // Dismissing the picker goes back to idle.
    OpenFileDialog::setNextAnswer(QString());
    press(sheet, u"Choose .zip"_s);
    EXPECT_EQ(sheet->phase(), ImportSheet::Phase::Idle);

    OpenFileDialog::setNextAnswer(archive);
    press(sheet, u"Choose .zip"_s);
    ASSERT_TRUE(reach(sheet, ImportSheet::Phase::Preflight));
    // Preflight counts 2 notes from 2 files, finds one daily note and groups the 2 skipped files
    // by kind.
    EXPECT_TRUE(hasText(sheet, u"Import 2 notes?"_s));
    EXPECT_TRUE(hasText(sheet, u"From 2 files in the archive."_s));
    EXPECT_TRUE(hasText(sheet, u"1 file looks like a daily note"_s));
    EXPECT_TRUE(findByName(sheet, u"2 files will be skipped"_s));
    EXPECT_TRUE(hasText(sheet, u"\u2022 1 attachment (image/audio/PDF)"_s));
    EXPECT_TRUE(hasText(sheet, u"\u2022 1 unsupported file type"_s));
    auto* journal = findByName<QRadioButton>(sheet, u"Journal entries (recommended)"_s);
    ASSERT_TRUE(journal);
    // Journal entries is the choice already set in preflight.
    EXPECT_TRUE(journal->isChecked());
    shoot(u"import-preflight-"_s + mode + u".png"_s);

    // reset on the change feed tells entry lists to start over after an import.
    QSignalSpy reset(&changes, &store::EntryChangeFeed::reset);
    press(sheet, u"Import"_s);
    // Pressing Import switches to Importing at once, and the sheet cannot be dismissed until it is
    // done.
    EXPECT_EQ(sheet->phase(), ImportSheet::Phase::Importing);
    EXPECT_FALSE(sheet->isDismissible());
    shoot(u"import-importing-"_s + mode + u".png"_s);
    ASSERT_TRUE(reach(sheet, ImportSheet::Phase::Done));
    EXPECT_TRUE(findByName(sheet, u"Imported 2 notes"_s));
    EXPECT_TRUE(findByName(sheet, u"Skipped 2"_s));
    EXPECT_EQ(reset.count(), 1); // the lists start over
    shoot(u"import-done-"_s + mode + u".png"_s);

    const QList<store::EntryRecord> written = entries();
    ASSERT_EQ(written.size(), 2);
    QStringList bodies;
    for (const store::EntryRecord& entry : written) {
        bodies.append(store::readEntryContent(entry, keyBytes));
        if (entry.entryType == u"journal") {
            // The daily note's file name becomes its date at noon UTC: 2024-01-15 gives
            // 2024-01-15T12:00:00.000Z.
            EXPECT_EQ(entry.date.value_or(QString()), u"2024-01-15T12:00:00.000Z"_s);
        }
    }
    // A note without a heading gets its file name as heading and its folder as a tag with spaces
    // turned to hyphens. Work Stuff/Plan.md gives "# Plan", the body, then "#Work-Stuff".
    EXPECT_TRUE(bodies.contains(u"# Plan\n\nPlan body\n\n#Work-Stuff\n"_s))
        << bodies.join(u'|').toStdString();
    // A note with its own heading keeps it and only gains its folder tag.
    EXPECT_TRUE(bodies.contains(u"# Monday\nran\n\n#Daily\n"_s)) << bodies.join(u'|').toStdString();
    QSignalSpy closed(sheet, &SheetFrame::closed);
    press(sheet, u"Close"_s);
    // The Close button in the done phase closes the sheet once.
    EXPECT_EQ(closed.count(), 1);

    // A file that is no archive ends in the error phase.
    const QString broken = dir.filePath(u"broken.zip"_s);
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip");
    file.close();
    sheet = openSheet();
    OpenFileDialog::setNextAnswer(broken);
    press(sheet, u"Choose .zip"_s);
    ASSERT_TRUE(reach(sheet, ImportSheet::Phase::Error));
    // The error phase shows the sheet's message for a zip it could not read.
    EXPECT_TRUE(findByName(sheet, ImportSheet::zipReadFailedMessage()));
    shoot(u"import-error-"_s + mode + u".png"_s);
    sheet->closeSheet();
}

// Runs the walk once in light and once in dark. The suffixes Light and Dark name the runs and the
// screenshots differ by mode.
INSTANTIATE_TEST_SUITE_P(Themes, ImportSheetTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

TEST_F(TransferTest, CancelStopsAfterTheEntryBeingWrittenAndKeepsWhatWasWritten)
{
    QList<transfer::ZipEntry> members;
    // 3000 members give the import enough work for the cancel to land partway through.
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        members.append({u"note-%1.md"_s.arg(i), "text " + QByteArray::number(i)});
    const QString archive = writeArchive(u"many.zip"_s, members);

    ImportSheet* sheet = openSheet();
    OpenFileDialog::setNextAnswer(archive);
    press(sheet, u"Choose .zip"_s);
    ASSERT_TRUE(reach(sheet, ImportSheet::Phase::Preflight));
    QSignalSpy progressed(sheet, &ImportSheet::progressed);
    press(sheet, u"Import"_s);
    // Waits for the first progress report, so the import is surely under way before the cancel.
    ASSERT_TRUE(progressed.wait(20000));
    shoot(u"import-importing-progress-light.png"_s);

    // While the import runs the sheet stays put: Escape and the backdrop do nothing.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(sheet->isVisible());
    press(sheet, u"Cancel"_s);
    // After Cancel the sheet still ends in Done, with the result marked cancelled.
    ASSERT_TRUE(reach(sheet, ImportSheet::Phase::Done));

    const transfer::ImportResult result = sheet->result();
    EXPECT_TRUE(result.cancelled);
    EXPECT_GT(result.imported, 0);
    // More than none and fewer than all were imported, so the cancel stopped the run partway.
    EXPECT_LT(result.imported, count);
    EXPECT_TRUE(findByName(sheet, u"Imported %1 notes before cancel"_s.arg(result.imported)));
    // Every entry counted as imported is in the database: a cancel rolls nothing back.
    EXPECT_EQ(entries().size(), result.imported);
    // Once done, the sheet can be dismissed again.
    EXPECT_TRUE(sheet->isDismissible());
    sheet->closeSheet();
}

} // namespace
} // namespace penlet::ui
