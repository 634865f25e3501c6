// The windowed app from a first run to sign-out, against a real penlet-server on loopback and the
// real Secret Service (the executable runs inside tests/support/with-secret-service).
#include "Find.h"
#include "SharedServerTest.h"

#include "core/crypto/RecoveryPhrase.h"
#include "core/session/AppSession.h"
#include "core/store/EntryRepository.h"
#include "core/store/SettingsRows.h"
#include "core/sync/BackendTables.h"
#include "support/Await.h"
#include "support/TempDir.h"
#include "ui/auth/MasterKeyScreen.h"
#include "ui/auth/PhraseBox.h"
#include "ui/auth/RecoveryScreen.h"
#include "ui/auth/SignInScreen.h"
#include "ui/auth/StrengthMeter.h"
#include "ui/auth/WelcomeScreen.h"
#include "ui/common/SaveFileDialog.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/AppRouter.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/RootFrame.h"
#include "ui/theme/ThemeService.h"

#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

using test::await;
using test::findByName;
using namespace Qt::StringLiterals;

const QString PASSPHRASE = QStringLiteral("Quiet-Harbour-Lantern-42");
const QString EMAIL = QStringLiteral("newcomer@example.org");

// One start of the application over a data folder: the session and the interface in the window.
struct AppStart
{
    // `resumeAt` is what View → Reload hands the next interface: the location shown before it.
    AppStart(const test::ServerProcess& server, const QString& dataDir, MainWindow& window,
             const shell::Location& resumeAt = {})
    {
        // The configuration points the session at this test's data folder, a preferences file
        // inside it, the loopback server's port and the server's key; each restart passes the same
        // folder, so the stored session, database and preferences carry over.
        shell::LaunchConfig config;
        config.databaseDir = dataDir;
        config.preferencesFile = dataDir + QStringLiteral("/preferences.json");
        config.backendUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        config.backendKey = QString::fromStdString(server.key());
        // The session is built before the interface because the interface is given a reference to
        // it.
        session = std::make_unique<penlet::session::AppSession>(config);
        app = std::make_unique<AppInterface>(window, *session, systemClock(), resumeAt);
        // Every location the router reports is recorded, so a test can check afterwards that a
        // start never passed through a route such as /journal or an /(auth) page, even for a
        // moment.
        QObject::connect(&app->router(), &AppRouter::locationChanged,
                         [this](const shell::Location& location) { visited.append(location.toString()); });
    }
    // Teardown runs in reverse: the interface goes first so it holds no reference into the
    // session, then the session's shutdown is awaited before the session itself is destroyed.
    ~AppStart()
    {
        app.reset();
        await(session->shutDown());
        session.reset();
    }
    // The string includes the query, for example "/notes?id=" followed by the entry's id.
    QString location() { return app->router().location().toString(); }
    // The start counts as done once auth has stopped loading, that is, once the stored session has
    // been read.
    bool started() { return !session->auth.loading(); }

    std::unique_ptr<penlet::session::AppSession> session;
    std::unique_ptr<AppInterface> app;
    QStringList visited;
};

// Each test gets a freshly shown window and its own temporary data folder; the server process is
// shared through SharedServerTest.
class AuthFlowTest : public test::SharedServerTest
{
protected:
    void SetUp() override
    {
        // The window must be shown and exposed before focus, visibility checks and window.grab()
        // give meaningful results.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Polls findByName until the widget exists or the timeout passes; on timeout it returns null,
    // which callers check with ASSERT_NE. The qWaitFor result is dropped because `found` already
    // carries the outcome.
    template <typename T = QWidget> T* waitFor(const QString& name, int timeoutMs = 20000)
    {
        T* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = findByName<T>(&window, name)) != nullptr; }, timeoutMs);
        return found;
    }

    // Only visible labels with exactly this text count, so labels belonging to screens that are
    // hidden but still alive are ignored.
    bool showsText(const QString& text)
    {
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }

    // The accessible names of the widgets Tab visits from the focused one until it comes back,
    // and the focus back where it was.
    QStringList tabWalk()
    {
        // With no focused widget the walk returns an empty list.
        QWidget* start = QApplication::focusWidget();
        QStringList names;
        if (!start)
            return names;
        names.append(start->accessibleName());
        // The 20-step bound ends the walk even if the focus chain never returns to the start; a
        // null focus ends it too.
        for (int i = 0; i < 20; ++i) {
            // Each Tab goes to whichever widget holds the focus at that moment, so the walk
            // follows the real focus chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (!now || now == start)
                break;
            names.append(now->accessibleName());
        }
        // Focus is put back so key presses after the walk reach the same widget as before it.
        start->setFocus(Qt::OtherFocusReason);
        return names;
    }

    // An absent label reads as an empty string, the same as an empty one; where absence itself
    // matters the tests use findByName and compare with nullptr.
    QString textOf(const QString& name)
    {
        auto* label = findByName<QLabel>(&window, name);
        return label ? label->text() : QString();
    }

    // A disabled button would ignore the click without a sound, so the helper asserts it is
    // enabled first. An ASSERT here ends only this helper, but the fatal failure is still recorded
    // against the test.
    void click(const QString& name)
    {
        auto* button = waitFor<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The field is cleared first, so calling this again replaces the text instead of appending to
    // it; keyClicks sends real key events, so any input filtering on the field applies.
    void type(const QString& fieldName, const QString& text)
    {
        auto* field = waitFor<QLineEdit>(fieldName);
        ASSERT_NE(field, nullptr) << fieldName.toStdString();
        field->clear();
        QTest::keyClicks(field, text);
    }

    // The current screen in every theme, for people to look at.
    void shootEveryTheme(AppStart& run, const QString& stem)
    {
        // For each theme the matching mode is chosen and the theme id is set for that mode. After
        // a 20 ms pause for restyling, the window is saved as auth-<stem>-<id>.png.
        auto& state = run.app->theme().state();
        for (const shell::Theme& theme : shell::THEMES()) {
            const bool light = theme.mode == shell::ThemeMode::Light;
            state.setThemeMode(light ? shell::ThemePreference::Light : shell::ThemePreference::Dark);
            if (light)
                state.setLightThemeId(theme.id);
            else
                state.setDarkThemeId(theme.id);
            QTest::qWait(20);
            window.grab().save(test::artifactPath(QStringLiteral("auth-%1-%2.png").arg(stem, theme.id)));
        }
        // Afterwards the light "paper" and dark "ink" themes are restored with light mode, so
        // later assertions and screenshots see that look.
        state.setLightThemeId(QStringLiteral("paper"));
        state.setDarkThemeId(QStringLiteral("ink"));
        state.setThemeMode(shell::ThemePreference::Light);
        QTest::qWait(20);
    }

    // Fetches the database handle, runs the count on its connection and awaits the result. The
    // main test uses it to see the single welcome note, and zero entries after sign-out.
    static qint64 entryCount(penlet::session::AppSession& session)
    {
        const bridge::DatabaseHandle db = await(session.localDb.getDb());
        return await(db.job([](bridge::Connection& c) { return store::getEntryCount(c); }));
    }

    // Reads the sync_status column of one entry; if no entry has that id, the result is an empty
    // string.
    static QString syncStateOf(penlet::session::AppSession& session, const QString& id)
    {
        const bridge::DatabaseHandle db = await(session.localDb.getDb());
        return await(db.job([id](bridge::Connection& c) {
            const auto row = c.first(QStringLiteral("SELECT sync_status FROM entries WHERE id = ?"), {id});
            return row ? row->value(QStringLiteral("sync_status")).toString() : QString();
        }));
    }

    MainWindow window;
    test::TempDir data;
};

TEST_F(AuthFlowTest, NewcomerSetsUpThenRestartsLockedUnlockedAndSignsOut)
{
    auto run = std::make_unique<AppStart>(*server, data.path(), window);
    // Otherwise a master key left in the keyring by an earlier test would skip the first-time
    // path.
    await(run->session->keyStore.clearMasterKey()); // one keyring serves the whole executable
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->started(); }, 20000));

    // ---- signed out: welcome, then the two sign-in steps ----
    ASSERT_NE(waitFor<WelcomeScreen>(QStringLiteral("Welcome")), nullptr);
    // Signed out, the first screen is the welcome page.
    EXPECT_EQ(run->location(), QLatin1String("/(auth)/welcome"));
    shootEveryTheme(*run, QStringLiteral("welcome"));
    click(QStringLiteral("Sign in"));
    auto* signIn = waitFor<SignInScreen>(QStringLiteral("Sign in"));
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(run->location(), QLatin1String("/(auth)/login"));
    // The button starts disabled because the address is blank.
    EXPECT_FALSE(findByName<QPushButton>(&window, QStringLiteral("Send code"))->isEnabled()); // blank address

    // Leading spaces are typed on purpose: the Information text below names EMAIL without them, so
    // the address is trimmed before it is sent.
    type(QStringLiteral("Email"), QStringLiteral("  ") + EMAIL);
    shootEveryTheme(*run, QStringLiteral("sign-in-email"));
    // Return in the e-mail field submits it, just as "Send code" would.
    QTest::keyClick(findByName<QLineEdit>(&window, QStringLiteral("Email")), Qt::Key_Return);
    auto* code = waitFor<QLineEdit>(QStringLiteral("Verification code"));
    ASSERT_NE(code, nullptr);
    // Once the code has been sent, the focus moves straight to the code field.
    EXPECT_TRUE(code->hasFocus());
    EXPECT_EQ(textOf(QStringLiteral("Information")),
              QStringLiteral("We sent a 6-digit code to %1.").arg(EMAIL));
    EXPECT_EQ(textOf(QStringLiteral("Code sent to")),
              QStringLiteral("Enter the 6-digit code sent to\n") + EMAIL);
    // The server records the mail it sends; latestCode reads the code last mailed to this address.
    const QString first = QString::fromStdString(server->latestCode(EMAIL.toStdString()));
    ASSERT_EQ(first.size(), 6);

    // A wrong code: the server's refusal reads as the expiry message; the code stays.
    const QString wrong =
        first == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    QTest::keyClicks(code, wrong);
    click(QStringLiteral("Verify"));
    // Verification is a round trip to the server, so the test waits for the error label to get
    // text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !textOf(QStringLiteral("Error")).isEmpty(); }, 20000));
    EXPECT_EQ(textOf(QStringLiteral("Error")), QLatin1String("Code expired. Request a new one."));
    EXPECT_EQ(code->text(), wrong);
    EXPECT_EQ(findByName(&window, QStringLiteral("Information")), nullptr); // gives way to the error

    // "Use different email" goes back with both lines empty; "Resend code" sends a new code.
    click(QStringLiteral("Use different email"));
    ASSERT_NE(waitFor<QLineEdit>(QStringLiteral("Email")), nullptr);
    EXPECT_EQ(signIn->step(), SignInScreen::Step::EnterEmail);
    EXPECT_EQ(findByName(&window, QStringLiteral("Error")), nullptr);
    EXPECT_EQ(findByName(&window, QStringLiteral("Information")), nullptr);
    EXPECT_TRUE(code->text().isEmpty());
    // Both "Send code" and "Resend code" should each mail once, so the outbox is expected to grow
    // by exactly two.
    const int mailsBefore = server->outboxCount();
    click(QStringLiteral("Send code"));
    ASSERT_NE(waitFor<QLineEdit>(QStringLiteral("Verification code")), nullptr);
    click(QStringLiteral("Resend code"));
    // Waiting for the screen to stop being busy as well makes sure the Information line has been
    // updated for the resend.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signIn->isBusy() && server->outboxCount() == mailsBefore + 2; },
                                20000));
    EXPECT_EQ(textOf(QStringLiteral("Information")),
              QStringLiteral("We sent a 6-digit code to %1.").arg(EMAIL));
    const QString sent = QString::fromStdString(server->latestCode(EMAIL.toStdString()));
    ASSERT_EQ(sent.size(), 6);

    // Letters, spaces and dashes are dropped, a seventh digit too.
    code->clear();
    // With a sent code of "123456", the keys typed are "a123 -x4569". Dropping everything but
    // digits and stopping at six leaves "123456".
    QTest::keyClicks(code, QStringLiteral("a") + sent.left(3) + QStringLiteral(" -x") + sent.mid(3) +
                               QStringLiteral("9"));
    EXPECT_EQ(code->text(), sent);
    // With exactly six digits, Verify becomes enabled.
    EXPECT_TRUE(findByName<QPushButton>(&window, QStringLiteral("Verify"))->isEnabled());
    shootEveryTheme(*run, QStringLiteral("sign-in-code"));
    QTest::keyClick(code, Qt::Key_Return);

    // ---- first time: create the master key ----
    auto* masterKey = waitFor<MasterKeyScreen>(QStringLiteral("Master key"));
    ASSERT_NE(masterKey, nullptr);
    // The screen's kind settles after the screen appears, so the test waits until it reports the
    // first-time variant.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return masterKey->kind() == keys::MasterKeyState::Kind::FirstTime; }, 20000));
    EXPECT_EQ(run->location(), QLatin1String("/(auth)/masterkey"));
    EXPECT_TRUE(showsText(QStringLiteral("Create your master key")));
    // The first-time variant offers no Unlock button.
    EXPECT_EQ(findByName<QPushButton>(&window, QStringLiteral("Unlock")), nullptr);

    type(QStringLiteral("Master key"), PASSPHRASE);
    type(QStringLiteral("Confirm master key"), PASSPHRASE);
    shootEveryTheme(*run, QStringLiteral("master-key-first-time"));
    // At the smallest window the form scrolls rather than being cut.
    window.resize(MainWindow::kMinimumSize);
    QTest::qWait(20);
    window.grab().save(test::artifactPath(QStringLiteral("auth-master-key-first-time-smallest.png")));
    window.resize(MainWindow::kInitialSize);
    QTest::qWait(20);

    // For an attempt refused by the meter, the Error label stays empty and the meter's verdict
    // carries the reason; otherwise the Error label shows it.
    struct Attempt
    {
        QString passphrase, confirmation, error;
        bool byMeter; // the policy's reason already stands under the field: said once, there
    };
    // Each case breaks one rule: spaces only, 11 characters against a 12-character minimum, a
    // single character class against the three required, and a confirmation that differs by one
    // trailing space.
    const Attempt refused[] = {
        {QStringLiteral("   "), QStringLiteral("   "), QStringLiteral("Please enter a master key."), true},
        {QStringLiteral("short-Pass1"), QStringLiteral("short-Pass1"),
         QStringLiteral("Master key must be at least 12 characters."), true},
        {QStringLiteral("alllowercaseletters"), QStringLiteral("alllowercaseletters"),
         QStringLiteral("Mix at least three of: lowercase, UPPERCASE, digits, and symbols."), true},
        // Compared exactly as typed: a missing trailing space is a mismatch.
        {PASSPHRASE + u' ', PASSPHRASE, QStringLiteral("Master keys do not match."), false},
    };
    // The card is the parent of the Continue button. placeOf maps its origin into window
    // coordinates, so a message that pushed the layout about would change the rectangle.
    auto* card = findByName(&window, QStringLiteral("Continue"))->parentWidget();
    const auto placeOf = [&] { return QRect(card->mapTo(&window, QPoint(0, 0)), card->size()); };
    const QRect cardAt = placeOf();
    for (const Attempt& attempt : refused) {
        SCOPED_TRACE(attempt.error.toStdString());
        type(QStringLiteral("Master key"), attempt.passphrase);
        type(QStringLiteral("Confirm master key"), attempt.confirmation);
        click(QStringLiteral("Continue"));
        // The submission may finish after the click, so the test waits until the screen is no
        // longer busy before reading the result.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !masterKey->isBusy(); }, 20000));
        EXPECT_EQ(textOf(QStringLiteral("Error")), attempt.byMeter ? QString() : attempt.error);
        // A refusal leaves the typed passphrase in the field.
        EXPECT_EQ(findByName<QLineEdit>(&window, QStringLiteral("Master key"))->text(), attempt.passphrase);
        // The meter judges as the policy does: below three segments it speaks the same reason.
        auto* meter = findByName<StrengthMeter>(&window, QStringLiteral("Master key strength"));
        if (attempt.byMeter) {
            ASSERT_NE(meter, nullptr);
            EXPECT_LT(meter->strength(), 3);
            EXPECT_EQ(meter->verdictText(), attempt.error);
        }
        // The card stays where it was whichever message shows.
        EXPECT_EQ(placeOf(), cardAt);
    }
    // The mismatch goes as soon as the confirmation is edited.
    QTest::keyClick(findByName<QLineEdit>(&window, QStringLiteral("Confirm master key")), Qt::Key_Backspace);
    EXPECT_EQ(textOf(QStringLiteral("Error")), QString());
    EXPECT_EQ(placeOf(), cardAt);
    auto* meter = findByName<StrengthMeter>(&window, QStringLiteral("Master key strength"));
    ASSERT_NE(meter, nullptr);

    type(QStringLiteral("Master key"), PASSPHRASE);
    type(QStringLiteral("Confirm master key"), PASSPHRASE);
    // PASSPHRASE passes every rule, and the meter says so.
    EXPECT_EQ(meter->verdictText(), QLatin1String("Looks good"));
    click(QStringLiteral("Continue"));
    // Derivation runs on the pool: the button turns while the window stays responsive.
    EXPECT_TRUE(findByName<QPushButton>(&window, QStringLiteral("Continue"))->accessibleDescription() ==
                    u"busy" ||
                findByName<RecoveryScreen>(&window, QStringLiteral("Recovery phrase")) != nullptr);

    // ---- the recovery phrase, then the welcome note ----
    auto* recovery = waitFor<RecoveryScreen>(QStringLiteral("Recovery phrase"), 60000);
    ASSERT_NE(recovery, nullptr);
    // This location, including its welcomeId query, is kept so the reload below can resume at it.
    const shell::Location atRecovery = run->app->router().location();
    EXPECT_EQ(atRecovery.path, shell::routes::recovery);
    const QString welcomeId = atRecovery.queryValue(QStringLiteral("welcomeId"));
    // The id must be a lowercase version-4 UUID: a 4 opens the third group and one of 8, 9, a or b
    // opens the fourth.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(welcomeId)
                    .hasMatch())
        << welcomeId.toStdString();
    ASSERT_TRUE(run->session->app.hasMasterKey());
    // The phrase is computed from the key held in memory, to compare with what the screens show
    // and save.
    const QString phrase = crypto::masterKeyToRecoveryPhrase(run->session->app.masterKey()->view());

    // View → Reload before the phrase is confirmed: the user stays on this screen, same phrase.
    run.reset();
    run = std::make_unique<AppStart>(*server, data.path(), window, atRecovery);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->started(); }, 20000));
    // After the location matches, a further 100 ms and a second check would catch a redirect that
    // arrives late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->location() == atRecovery.toString(); }, 10000)) << run->location().toStdString();
    QTest::qWait(100);
    EXPECT_EQ(run->location(), atRecovery.toString());
    EXPECT_FALSE(run->visited.contains(QStringLiteral("/journal")));
    // The phrase is the same after the restart, so the same master key was loaded back.
    EXPECT_EQ(crypto::masterKeyToRecoveryPhrase(run->session->app.masterKey()->view()), phrase);

    auto* box = findByName<PhraseBox>(&window, QStringLiteral("Your recovery phrase"));
    ASSERT_NE(box, nullptr);
    // Until the user reveals it, the box shows nothing and there is no Copy button.
    EXPECT_TRUE(box->shownText().isEmpty());
    EXPECT_EQ(findByName(&window, QStringLiteral("Copy")), nullptr);
    shootEveryTheme(*run, QStringLiteral("recovery-hidden"));
    click(QStringLiteral("Reveal phrase"));
    EXPECT_EQ(box->shownText(), phrase);
    shootEveryTheme(*run, QStringLiteral("recovery-revealed"));

    const QString saved = data.filePath(RecoveryScreen::fileName());
    // The answer is set in advance, so Download writes to this path without a dialog blocking the
    // test.
    SaveFileDialog::setNextAnswer(saved);
    click(QStringLiteral("Download .txt"));
    EXPECT_EQ(textOf(QStringLiteral("Status")), QLatin1String("Downloaded"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the phrase followed by one newline.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), phrase + u'\n');
    // The saved file must not be readable by the group or by others.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    click(QStringLiteral("I've saved it offline"));
    auto* field = waitFor<QPlainTextEdit>(QStringLiteral("Recovery phrase"));
    ASSERT_NE(field, nullptr);
    shootEveryTheme(*run, QStringLiteral("recovery-confirm"));
    // A blank paste gets the paste prompt; the first 43 characters, one short of the 44-character
    // phrase, get the mismatch message.
    const struct
    {
        QString typed, error;
    } confirmations[] = {
        {QStringLiteral(" \n"), QStringLiteral("Please paste your recovery phrase.")},
        {phrase.left(43), QStringLiteral("That doesn't match. Please copy carefully.")},
    };
    for (const auto& attempt : confirmations) {
        field->setPlainText(attempt.typed);
        click(QStringLiteral("Confirm"));
        EXPECT_EQ(textOf(QStringLiteral("Error")), attempt.error);
        EXPECT_EQ(run->location(), atRecovery.toString()); // stays despite session and key
    }
    // A trailing newline in the pasted text is still accepted.
    field->setPlainText(phrase + u'\n');
    click(QStringLiteral("Confirm"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return run->app->router().currentScreen() == &run->app->frame(); }, 10000));
    // Confirming leaves the auth pages for the notes section with the welcome note open; the
    // router and the frame agree on that location.
    EXPECT_EQ(run->location(), QStringLiteral("/notes?id=") + welcomeId);
    EXPECT_EQ(run->app->frame().location().toString(), QStringLiteral("/notes?id=") + welcomeId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->session->app.isDbReady(); }, 10000));
    // Exactly one entry exists at this point, the welcome note.
    EXPECT_EQ(entryCount(*run->session), 1);

    // View → Reload in the frame keeps the section and the open entry.
    {
        // Here the reload resumes at a location inside the frame.
        const shell::Location here = run->app->router().location();
        run.reset();
        run = std::make_unique<AppStart>(*server, data.path(), window, here);
        ASSERT_TRUE(QTest::qWaitFor([&] { return run->app->router().currentScreen() == &run->app->frame(); }, 10000));
        EXPECT_EQ(run->location(), QStringLiteral("/notes?id=") + welcomeId);
        EXPECT_FALSE(run->visited.contains(QStringLiteral("/journal")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return run->session->app.isDbReady(); }, 10000));
    }
    // Unlocked with the database open, the app syncs by itself: the welcome note reaches the server
    // (with the first run, or the periodic one when the first ran before the note was written).
    EXPECT_TRUE(QTest::qWaitFor([&] { return syncStateOf(*run->session, welcomeId) == u"synced"; }, 45000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->session->app.syncStatus() == u"idle"; }, 20000));

    // A synced setting arrives as a settings row (as a pull from another device writes it).
    {
        // The setting is written straight into the local database, without going through the
        // settings screen.
        const bridge::DatabaseHandle db = await(run->session->localDb.getDb());
        await(db.job([](bridge::Connection& c) {
            store::setSettingLocal(c, systemClock(), QStringLiteral("editorFontSize"), QStringLiteral("20"));
        }));
    }

    // ---- restart with session and key: straight to the journal, settings adopted ----
    run.reset();
    run = std::make_unique<AppStart>(*server, data.path(), window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->started() && run->session->app.isDbReady(); }, 20000));
    EXPECT_EQ(run->location(), QLatin1String("/journal"));
    EXPECT_EQ(run->app->router().currentScreen(), &run->app->frame());
    // The setting from the database is adopted into the app's settings and mirrored into
    // preferences under the "penlet." prefix.
    EXPECT_TRUE(QTest::qWaitFor([&] { return run->session->app.settings().editorFontSize == 20; }, 10000));
    EXPECT_EQ(run->session->preferences.getItem(QStringLiteral("penlet.editorFontSize")),
              QLatin1String("20"));
    // Shown again after being minimised, the window syncs at once.
    {
        // Waiting for idle first keeps a sync that was already running out of the count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return run->session->app.syncStatus() == u"idle"; }, 20000));
        // The counter goes up each time the status changes to "syncing". The connection is dropped
        // explicitly below because the lambda captures locals by reference.
        int runs = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&run->session->app, &shell::AppStore::syncStatusChanged, &window,
                             [&] { runs += run->session->app.syncStatus() == u"syncing"; });
        // While minimised, no sync is expected within the short pause.
        window.showMinimized();
        QTest::qWait(20);
        EXPECT_EQ(runs, 0);
        window.showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 5000));
        QObject::disconnect(counting);
    }
    // After this start, no recorded location is an /(auth) page.
    for (const QString& visited : std::as_const(run->visited))
        EXPECT_FALSE(visited.startsWith(QLatin1String("/(auth)"))) << visited.toStdString();
    // An unlocked user is sent from the signed-out pages to the journal; sections stay.
    for (const QString& path : {shell::routes::login, shell::routes::welcome, shell::routes::masterKey}) {
        run->app->router().navigate(shell::Location::parse(path));
        EXPECT_EQ(run->location(), QLatin1String("/journal")) << path.toStdString();
    }
    // A section route, unlike those pages, is followed: the frame shows /pinned.
    run->app->router().navigate(shell::Location::parse(QStringLiteral("/pinned")));
    EXPECT_EQ(run->app->frame().location().toString(), QLatin1String("/pinned"));

    // ---- restart without the stored key: the unlock variant ----
    await(run->session->keyStore.clearMasterKey());
    run.reset();
    run = std::make_unique<AppStart>(*server, data.path(), window);
    masterKey = waitFor<MasterKeyScreen>(QStringLiteral("Master key"));
    ASSERT_NE(masterKey, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return masterKey->kind() == keys::MasterKeyState::Kind::Returning; }, 20000));
    EXPECT_TRUE(showsText(QStringLiteral("Enter your master key")));
    // The desktop stays unlocked until sign-out: the note says so, and promises no automatic lock.
    EXPECT_TRUE(textOf(QStringLiteral("Lock note")).contains(QLatin1String("stays unlocked")));
    EXPECT_FALSE(textOf(QStringLiteral("Lock note")).contains(QLatin1String("automatically")));
    // The unlock variant has neither a confirmation field nor a strength meter.
    EXPECT_EQ(findByName(&window, QStringLiteral("Confirm master key")), nullptr);
    EXPECT_EQ(findByName(&window, QStringLiteral("Master key strength")), nullptr);
    shootEveryTheme(*run, QStringLiteral("master-key-unlock"));
    type(QStringLiteral("Master key"), QStringLiteral("not-the-passphrase"));
    click(QStringLiteral("Unlock"));
    // Finding that the key is wrong needs a derivation, hence the longer timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !textOf(QStringLiteral("Error")).isEmpty(); }, 60000));
    EXPECT_EQ(textOf(QStringLiteral("Error")), QLatin1String("Incorrect master key."));
    // Derivation uses the trimmed text.
    type(QStringLiteral("Master key"), PASSPHRASE + u' ');
    QTest::keyClick(findByName<QLineEdit>(&window, QStringLiteral("Master key")), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return run->app->router().currentScreen() == &run->app->frame(); }, 60000));
    EXPECT_EQ(run->location(), QLatin1String("/journal"));
    // A successful unlock puts the key back in the keyring.
    EXPECT_TRUE(await(run->session->keyStore.getMasterKey()).has_value());

    // ---- sign-out: welcome, nothing left on the device ----
    auto* signOut = window.findChild<QAction*>(QStringLiteral("sign_out"));
    ASSERT_NE(signOut, nullptr);
    ASSERT_TRUE(signOut->isEnabled());
    signOut->trigger();
    // The Cancel button is kept so the test can watch it disappear after the click.
    auto* cancel = waitFor<QPushButton>(QStringLiteral("Cancel"));
    click(QStringLiteral("Cancel"));
    // The question fades out before it answers; the next one comes after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel && !cancel->isVisible(); }, 10000));
    // Cancelling leaves the user signed in.
    EXPECT_TRUE(run->session->app.isAuthenticated());
    signOut->trigger();
    click(QStringLiteral("Sign out"));
    ASSERT_NE(waitFor<WelcomeScreen>(QStringLiteral("Welcome")), nullptr);
    EXPECT_EQ(run->location(), QLatin1String("/(auth)/welcome"));
    EXPECT_FALSE(run->session->app.isAuthenticated());
    // The welcome screen follows the backend's event; the key goes a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !run->session->app.hasMasterKey(); }, 10000));
    // Once signed out, the sign-out action is disabled.
    EXPECT_FALSE(signOut->isEnabled());
    EXPECT_FALSE(await(run->session->keyStore.getMasterKey()).has_value());
    // The keyring key is gone and the local database holds no entries.
    EXPECT_EQ(entryCount(*run->session), 0);

    // ---- the next start finds no session ----
    run.reset();
    run = std::make_unique<AppStart>(*server, data.path(), window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->started(); }, 20000));
    ASSERT_NE(waitFor<WelcomeScreen>(QStringLiteral("Welcome")), nullptr);
    // The next start finds no stored session.
    EXPECT_FALSE(run->session->auth.session().has_value());
}

// A record written by a newer release: no way forward, only the message.
// A first run with the keyboard alone: every screen puts the focus where typing starts, Tab goes
// on in reading order, Return presses the focused button; F6 then walks the panes of the frame.
TEST_F(AuthFlowTest, KeyboardOnlyFirstRun)
{
    // A separate address keeps latestCode from returning a code mailed to the first test's address
    // on the shared server.
    const QString email = QStringLiteral("keys.only@example.org");
    auto run = std::make_unique<AppStart>(*server, data.path(), window);
    await(run->session->keyStore.clearMasterKey());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->started(); }, 20000));
    ASSERT_NE(waitFor<WelcomeScreen>(QStringLiteral("Welcome")), nullptr);

    // These helpers send keys to whatever widget has the focus now, so the test only ever follows
    // the focus. An ASSERT inside a lambda ends just that lambda.
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto focusedName = [&] { return focused() ? focused()->accessibleName() : QString(); };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), key, modifiers);
    };
    const auto typeText = [&](const QString& text) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClicks(focused(), text);
    };
    // Focus is matched by accessible name, the same names tabWalk collects.
    const auto waitForFocusOn = [&](const QString& name, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return focusedName() == name; }, timeoutMs);
    };

    // Welcome: "Sign in" has the focus and Return presses it; the e-mail field then has it.
    ASSERT_TRUE(waitForFocusOn(QStringLiteral("Sign in"))) << focusedName().toStdString();
    // The Tab order of the welcome page wraps back to "Sign in".
    EXPECT_EQ(tabWalk(), (QStringList{u"Sign in"_s, u"Create account"_s, u"Privacy"_s, u"Terms"_s}));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForFocusOn(QStringLiteral("Email"))) << focusedName().toStdString();
    EXPECT_EQ(run->location(), QLatin1String("/(auth)/login"));
    typeText(email);
    EXPECT_EQ(tabWalk(), (QStringList{u"Email"_s, u"Send code"_s}));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QLatin1String("Send code"));
    press(Qt::Key_Return); // the focused button, not only a field's Return
    ASSERT_TRUE(waitForFocusOn(QStringLiteral("Verification code"))) << focusedName().toStdString();
    // Typing goes into the code field, which took the focus after the code was sent.
    typeText(QString::fromStdString(server->latestCode(email.toStdString())));
    EXPECT_EQ(tabWalk(), (QStringList{u"Verification code"_s, u"Verify"_s, u"Resend code"_s,
                                      u"Use different email"_s}));
    // Return in the code field verifies the code.
    press(Qt::Key_Return);

    // Master key: the passphrase field, then the confirmation, then "Continue".
    auto* masterKey = waitFor<MasterKeyScreen>(QStringLiteral("Master key"));
    ASSERT_NE(masterKey, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return masterKey->kind() == keys::MasterKeyState::Kind::FirstTime; }, 20000));
    ASSERT_TRUE(waitForFocusOn(QStringLiteral("Master key")));
    EXPECT_EQ(tabWalk(), (QStringList{u"Master key"_s, u"Confirm master key"_s, u"Continue"_s}));
    typeText(PASSPHRASE);
    press(Qt::Key_Tab);
    // The confirmation gets an extra '!', so it differs from the passphrase.
    typeText(PASSPHRASE + u'!');
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !masterKey->isBusy(); }, 20000));
    // The mismatch is said once, and the focus is back on the field it is about.
    EXPECT_EQ(textOf(QStringLiteral("Error")), QLatin1String("Master keys do not match."));
    EXPECT_EQ(focusedName(), QLatin1String("Confirm master key"));
    // Backspace removes the '!', so the two now match and the error clears.
    press(Qt::Key_Backspace);
    EXPECT_EQ(textOf(QStringLiteral("Error")), QString());
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QLatin1String("Continue"));
    press(Qt::Key_Return);

    // Recovery: reveal, walk to "I've saved it offline", then type the phrase back.
    auto* recovery = waitFor<RecoveryScreen>(QStringLiteral("Recovery phrase"), 60000);
    ASSERT_NE(recovery, nullptr);
    ASSERT_TRUE(waitForFocusOn(QStringLiteral("Reveal phrase")));
    press(Qt::Key_Return);
    auto* box = findByName<PhraseBox>(&window, QStringLiteral("Your recovery phrase"));
    ASSERT_NE(box, nullptr);
    const QString phrase = box->shownText();
    // The revealed phrase is 44 characters long.
    ASSERT_EQ(phrase.size(), 44);
    EXPECT_EQ(focusedName(), QLatin1String("Recovery phrase")); // the phrase itself, to read
    EXPECT_EQ(tabWalk(), (QStringList{u"Recovery phrase"_s, u"Copy"_s, u"Download .txt"_s,
                                      u"I've saved it offline"_s}));
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QLatin1String("I've saved it offline"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForFocusOn(QStringLiteral("Recovery phrase")));
    EXPECT_EQ(recovery->stage(), RecoveryScreen::Stage::Confirm);
    // The phrase is typed back into the confirmation field, which holds the focus.
    typeText(phrase);
    EXPECT_EQ(tabWalk(), (QStringList{u"Recovery phrase"_s, u"Confirm"_s, u"Back"_s}));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), QLatin1String("Confirm"));
    press(Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return run->app->router().currentScreen() == &run->app->frame(); }, 10000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return run->session->app.isDbReady(); }, 10000));
    QTest::qWait(50); // the panes are laid out
    // The frame: F6 goes from pane to pane in reading order and round; Shift+F6 goes back.
    const auto paneOf = [&]() -> QString {
        for (QWidget* w = focused(); w; w = w->parentWidget())
            for (const char* pane : {"Navigation pane", "Entry list", "Main panel"})
                if (w->accessibleName() == QLatin1String(pane))
                    return QString::fromLatin1(pane);
        return {};
    };
    // Nothing may hold the focus after the switch to the frame, so the window is activated first.
    if (!focused())
        window.activateWindow();
    // At most three presses are needed to reach the Navigation pane among the three panes; while
    // nothing holds the focus, F6 goes to the window.
    for (int i = 0; i < 3 && paneOf() != u"Navigation pane"; ++i) {
        if (focused())
            press(Qt::Key_F6);
        else
            QTest::keyClick(&window, Qt::Key_F6);
    }
    ASSERT_EQ(paneOf(), QLatin1String("Navigation pane"));
    QStringList visited;
    // Three F6 presses from the Navigation pane should visit the other two panes and come back.
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_F6);
        visited.append(paneOf());
    }
    EXPECT_EQ(visited, (QStringList{u"Entry list"_s, u"Main panel"_s, u"Navigation pane"_s}));
    // From the Navigation pane, Shift+F6 wraps backwards to the Main panel.
    press(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(paneOf(), QLatin1String("Main panel"));
    window.grab().save(test::artifactPath(QStringLiteral("keyboard-frame.png")));
}

TEST_F(AuthFlowTest, AnUnusableKeyRecordStopsAtCannotContinue)
{
    auto run = std::make_unique<AppStart>(*server, data.path(), window);
    await(run->session->keyStore.clearMasterKey());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->started(); }, 20000));
    const QString email = QStringLiteral("future@example.org");
    // An empty result is what the test takes as success, both here and for verifyOtp below.
    ASSERT_FALSE(await(run->session->auth.requestOtp(email)).has_value());
    // Signed in, the record is written while no interface is open, so the next start reads it.
    const QString code = QString::fromStdString(server->latestCode(email.toStdString()));
    ASSERT_FALSE(await(run->session->auth.verifyOtp(email, code)).has_value());
    run.reset();
    {
        // A bare session with no interface opens the same data folder with the same settings
        // AppStart uses.
        shell::LaunchConfig config;
        config.databaseDir = data.path();
        config.preferencesFile = data.filePath(QStringLiteral("preferences.json"));
        config.backendUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server->port()));
        config.backendKey = QString::fromStdString(server->key());
        penlet::session::AppSession core(config);
        // Starting auth reads the stored session, which supplies the user id for the record.
        await(core.auth.start());
        ASSERT_TRUE(core.auth.session().has_value());
        // The test expects a record with these fields to be refused on the next start with the
        // newer-version message.
        const QJsonObject record{{QStringLiteral("user_id"), core.auth.session()->userId()},
                                 {QStringLiteral("encrypted_blob"), QStringLiteral("AAAA")},
                                 {QStringLiteral("nonce"), QStringLiteral("AAAA")},
                                 {QStringLiteral("kdf_algo"), QStringLiteral("scrypt")}};
        // The record is inserted on the server through the backend's REST client.
        ASSERT_TRUE(await(sync::insertKeyVerification(core.backend.rest(), record)).ok());
    }
    // This start reads the record and ends on the error variant of the master-key screen.
    run = std::make_unique<AppStart>(*server, data.path(), window);
    auto* masterKey = waitFor<MasterKeyScreen>(QStringLiteral("Master key"));
    ASSERT_NE(masterKey, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return masterKey->kind() == keys::MasterKeyState::Kind::Error; }, 20000));
    EXPECT_TRUE(showsText(QStringLiteral("Cannot continue")));
    EXPECT_EQ(textOf(QStringLiteral("Error")),
              QLatin1String(
                  "This account uses a newer encryption version than this app supports. Please update Penlet "
                  "to the latest version and try again."));
    // The error variant offers no way forward: neither Continue nor Unlock is present.
    EXPECT_EQ(findByName(&window, QStringLiteral("Continue")), nullptr);
    EXPECT_EQ(findByName(&window, QStringLiteral("Unlock")), nullptr);
    window.grab().save(test::artifactPath(QStringLiteral("auth-master-key-error-paper.png")));
}

} // namespace
} // namespace penlet::ui
