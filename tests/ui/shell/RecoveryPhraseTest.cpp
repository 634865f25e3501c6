// The recovery phrase in the windowed app against a real penlet-server and the real Secret Service
// (the executable runs inside tests/support/with-secret-service): it comes back at every start
// until confirmed, and the settings screen shows it again behind the passphrase.
#include "AppStart.h"
#include "Find.h"
#include "SharedServerTest.h"

#include "core/crypto/RecoveryPhrase.h"
#include "support/TempDir.h"
#include "ui/auth/MasterKeyScreen.h"
#include "ui/auth/PhraseBox.h"
#include "ui/auth/RecoveryScreen.h"
#include "ui/settings/PassphrasePrompt.h"
#include "ui/settings/RecoveryPhraseOverlay.h"
#include "ui/settings/SettingsBody.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace penlet::ui {
namespace {

using test::findByName;

class RecoveryPhraseTest : public test::SharedServerTest
{
protected:
    void SetUp() override
    {
        window.resize(1200, 780);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    std::unique_ptr<AppStart> start()
    {
        auto run = std::make_unique<AppStart>(*server, data.path(), window);
        QObject::connect(&run->app->router(), &AppRouter::locationChanged, &window,
                         [this](const shell::Location& location) { visited.append(location.toString()); });
        return run;
    }

    template <typename T = QWidget> T* waitFor(const QString& name, int timeoutMs = 20000)
    {
        T* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = findByName<T>(&window, name)) != nullptr; }, timeoutMs);
        return found;
    }

    void click(const QString& name)
    {
        auto* button = waitFor<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Signs in and creates the master key on its screen, as a newcomer does; ends on the recovery
    // screen with the phrase unconfirmed.
    void createAccount(AppStart& run, const QString& email)
    {
        EXPECT_FALSE(await(run.session->auth.requestOtp(email)).has_value());
        const QString code = QString::fromStdString(server->latestCode(email.toStdString()));
        EXPECT_FALSE(await(run.session->auth.verifyOtp(email, code)).has_value());
        auto* screen = waitFor<MasterKeyScreen>(u"Master key"_s);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return screen->kind() == keys::MasterKeyState::Kind::FirstTime; }, 20000));
        QTest::keyClicks(findByName<QLineEdit>(&window, u"Master key"_s), PASSPHRASE);
        QTest::keyClicks(findByName<QLineEdit>(&window, u"Confirm master key"_s), PASSPHRASE);
        click(u"Continue"_s);
        ASSERT_NE(waitFor<RecoveryScreen>(u"Recovery phrase"_s, 60000), nullptr);
    }

    // Reveals the phrase, types it back and confirms; ends when the frame is shown.
    void confirmPhrase(AppStart& run, const QString& phrase)
    {
        click(u"Reveal phrase"_s);
        click(u"I've saved it offline"_s);
        auto* field = waitFor<QPlainTextEdit>(u"Recovery phrase"_s);
        ASSERT_NE(field, nullptr);
        field->setPlainText(phrase);
        click(u"Confirm"_s);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return run.app->router().currentScreen() == &run.frame(); }, 10000));
    }

    bool onRecoveryScreen(AppStart& run)
    {
        return run.app->router().location().path == shell::routes::recovery &&
               findByName<RecoveryScreen>(&window, u"Recovery phrase"_s) != nullptr;
    }

    QString heldPhrase(AppStart& run)
    {
        return crypto::masterKeyToRecoveryPhrase(run.session->app.masterKey()->view());
    }

    MainWindow window;
    test::TempDir data;
    QStringList visited;
};

TEST_F(RecoveryPhraseTest, UntilThePhraseIsConfirmedEveryStartComesBackToIt)
{
    QString phrase;
    QString welcomeId;
    {
        auto run = start();
        await(run->session->keyStore.clearMasterKey()); // one keyring serves the whole executable
        createAccount(*run, u"forgetful@example.org"_s);
        phrase = heldPhrase(*run);
        welcomeId = run->app->router().location().queryValue(u"welcomeId"_s);
        EXPECT_FALSE(welcomeId.isEmpty());
        // Quit here, before the phrase is confirmed.
    }
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        visited.clear();
        auto run = start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return onRecoveryScreen(*run); }, 20000))
            << visited.join(u' ').toStdString();
        EXPECT_EQ(heldPhrase(*run), phrase);
        for (const QString& location : std::as_const(visited)) // never the journal or a note
            EXPECT_FALSE(location.startsWith(u"/journal"_s) || location.startsWith(u"/notes"_s))
                << location.toStdString();
        // Anywhere else leads back while it is unconfirmed.
        run->go(u"/journal"_s);
        EXPECT_TRUE(onRecoveryScreen(*run));
    }

    // Confirmed: the welcome note opens, and the next start goes straight to the journal.
    {
        auto run = start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return onRecoveryScreen(*run); }, 20000));
        confirmPhrase(*run, phrase);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(run->app->router().location().toString(), u"/notes?id="_s + welcomeId);
    }
    auto run = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->app->router().currentScreen() == &run->frame(); }, 20000));
    EXPECT_EQ(run->app->router().location().toString(), u"/journal"_s);
}

// A newcomer who presses "New note" the moment the frame appears after confirming gets the new
// note's editor, not the welcome note nor nothing.
TEST_F(RecoveryPhraseTest, NewNotePressedAsTheFrameAppearsOpensTheNewNote)
{
    auto run = start();
    await(run->session->keyStore.clearMasterKey()); // one keyring serves the whole executable
    createAccount(*run, u"eager@example.org"_s);
    const QString phrase = heldPhrase(*run);
    const QString welcomeId = run->app->router().location().queryValue(u"welcomeId"_s);
    confirmPhrase(*run, phrase);
    ASSERT_FALSE(HasFatalFailure());
    // Pressed as soon as it can be: the moment the button has been laid out on screen.
    QAbstractButton* newNote = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto* b : run->list()->findChildren<QAbstractButton*>())
                if (b->accessibleName() == u"New note" && b->isVisible() && !b->rect().isEmpty())
                    newNote = b;
            return newNote != nullptr;
        },
        10000));
    QTest::mouseClick(newNote, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& entry = run->panel()->pipeline().entry();
            return run->panel()->editor() != nullptr && entry && entry->id != welcomeId;
        },
        10000));
    EXPECT_EQ(run->app->router().location().queryValue(u"id"_s), run->panel()->pipeline().entry()->id);
}

TEST_F(RecoveryPhraseTest, SettingsShowsThePhraseAgainBehindThePassphrase)
{
    auto run = start();
    await(run->session->keyStore.clearMasterKey());
    run->signUp(*server, u"careful@example.org"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run->app->router().currentScreen() == &run->frame(); }, 20000));
    const QString phrase = heldPhrase(*run);

    run->frame().openSettings();
    auto* row = waitFor<QAbstractButton>(u"Show recovery phrase"_s);
    ASSERT_NE(row, nullptr);
    QWidget* body = row;
    while (body && !qobject_cast<SettingsBody*>(body))
        body = body->parentWidget();
    ASSERT_NE(body, nullptr);
    QTest::qWait(50); // laid out before it scrolls
    static_cast<SettingsBody*>(body)->scrollArea()->ensureWidgetVisible(row);
    QTest::qWait(50);
    window.grab().save(test::artifactPath(u"settings-show-recovery-phrase-row.png"_s));
    QTest::mouseClick(row, Qt::LeftButton);

    auto* prompt = window.findChild<settings::PassphrasePrompt*>();
    ASSERT_NE(prompt, nullptr);
    const struct
    {
        QString typed, error;
    } refused[] = {
        {u"   "_s, u"Please enter a master key."_s},
        {u"short"_s, u"Master key must be at least 8 characters."_s},
        {u"not-the-passphrase"_s, u"Incorrect master key."_s},
    };
    for (const auto& attempt : refused) {
        SCOPED_TRACE(attempt.error.toStdString());
        prompt->field()->clear();
        QTest::keyClicks(prompt->field(), attempt.typed);
        QTest::keyClick(prompt->field(), Qt::Key_Return);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !prompt->isChecking() && !prompt->errorText().isEmpty(); }, 60000));
        EXPECT_EQ(prompt->errorText(), attempt.error);
        EXPECT_EQ(window.findChild<settings::RecoveryPhraseOverlay*>(), nullptr); // nothing shown
    }
    window.grab().save(test::artifactPath(u"settings-passphrase-prompt-refused.png"_s));

    // The passphrase as typed at unlock, trailing space and all.
    prompt->field()->clear();
    QTest::keyClicks(prompt->field(), PASSPHRASE + u' ');
    click(u"Show phrase"_s);
    settings::RecoveryPhraseOverlay* overlay = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (overlay = window.findChild<settings::RecoveryPhraseOverlay*>()); }, 60000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.findChild<settings::PassphrasePrompt*>() == nullptr; }, 5000));
    EXPECT_EQ(overlay->screen()->mode(), RecoveryScreen::Mode::ShowAgain);
    auto* box = waitFor<PhraseBox>(u"Your recovery phrase"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->shownText().isEmpty()); // hidden until asked for, as the first time
    click(u"Reveal phrase"_s);
    EXPECT_EQ(box->shownText(), phrase);
    // Read-only: no confirm stage, only "Done".
    EXPECT_EQ(findByName(&window, u"I've saved it offline"_s), nullptr);
    QTest::qWait(50);
    window.grab().save(test::artifactPath(u"settings-recovery-phrase-shown-again.png"_s));
    click(u"Copy"_s);
    click(u"Done"_s);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.findChild<settings::RecoveryPhraseOverlay*>() == nullptr; }, 5000));
    // The phrase is wiped with the screen, never the copy the user put on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), phrase);
    EXPECT_EQ(run->app->router().currentScreen(), &run->frame());
    EXPECT_EQ(heldPhrase(*run), phrase);
}

} // namespace
} // namespace penlet::ui
