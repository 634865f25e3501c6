/*
 * Checks the guard that keeps one running copy of the application per data folder. It covers how
 * the name is derived, a hand-over between guards on the same folder inside one process, and real
 * processes of the application started on a shared or a fresh folder. The first guard to start on
 * a folder becomes Primary. For each later start on that folder it emits activationRequested with
 * the hand-over message and an activation token, and the later guard reports HandedOver. Startup
 * failures are checked twice: as process exit codes with text on standard error, and as the
 * message box the failure helper builds.
 */
#include "host/SingleInstance.h"
#include "host/StartupFailure.h"
#include "support/TempDir.h"
#include "ui/frame/MainWindow.h"

#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::host {
namespace {

// A trailing slash gives the same name and another folder gives a different one. The whole name
// stays shorter than 64 characters.
TEST(SingleInstance, NamesAreScopedPerDataFolder)
{
    const QString a = SingleInstance::serverName(QStringLiteral("/tmp/a"));
    EXPECT_TRUE(a.startsWith(QLatin1String("com.penlet.desktop-sim-")));
    EXPECT_EQ(a, SingleInstance::serverName(QStringLiteral("/tmp/a/")));
    EXPECT_NE(a, SingleInstance::serverName(QStringLiteral("/tmp/b")));
    EXPECT_LT(a.size(), 64);
    // The hand-over message joins the working folder and each argument with '|'. With /home/u and
    // {penlet, -x} that is /home/u|penlet|-x.
    EXPECT_EQ(SingleInstance::handOverMessage(QStringLiteral("/home/u"), {QStringLiteral("penlet"), QStringLiteral("-x")}),
              QLatin1String("/home/u|penlet|-x"));
}

TEST(SingleInstance, ASecondGuardHandsOverAndTheWindowComesBack)
{
    test::TempDir dir;
    SingleInstance first(dir.path());
    // The first guard on a fresh folder becomes the primary. Its start argument is not checked
    // here.
    ASSERT_EQ(first.start(QStringLiteral("ignored")), SingleInstance::Outcome::Primary);
    ui::MainWindow window;
    window.show();
    // Minimizing first lets the check after the hand-over show that bringToFront lifted the
    // minimized state.
    window.showMinimized();
    // The slot ignores the message argument and passes only the token to bringToFront.
    QObject::connect(&first, &SingleInstance::activationRequested, &window,
                     [&window](const QString&, const QString& token) { window.bringToFront(token); });
    // The spy keeps every emission in order: index 0 is the second guard's, 1 the third's and 2
    // the fourth's.
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(dir.path());
    // A second guard on the same folder finds the primary and sends its message instead of
    // becoming primary. The message arrives on the primary's side later, hence the wait below.
    EXPECT_EQ(second.start(QStringLiteral("/cwd|penlet")), SingleInstance::Outcome::HandedOver);
    // wait runs the event loop for up to three seconds until the next emission, which gives the
    // primary's side time to receive the hand-over.
    ASSERT_TRUE(activations.wait(3000));
    EXPECT_EQ(activations.at(0).at(0).toString(), QLatin1String("/cwd|penlet"));
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);

    // The activation token of the later start travels with it (a Wayland window needs it to take
    // the focus); a token that could break the framing is dropped.
    SingleInstance third(dir.path());
    EXPECT_EQ(third.start(QStringLiteral("/cwd|penlet"), QStringLiteral("kwin-123_TOKEN")),
              SingleInstance::Outcome::HandedOver);
    ASSERT_TRUE(activations.wait(3000));
    EXPECT_EQ(activations.at(1).at(0).toString(), QLatin1String("/cwd|penlet"));
    EXPECT_EQ(activations.at(1).at(1).toString(), QLatin1String("kwin-123_TOKEN"));
    // A start given no token delivers an empty string.
    EXPECT_EQ(activations.at(0).at(1).toString(), QString());
    SingleInstance fourth(dir.path());
    // A token with a newline is dropped entirely, yet the hand-over still succeeds with the
    // message intact.
    EXPECT_EQ(fourth.start(QStringLiteral("/cwd|penlet"), QStringLiteral("two\nlines")),
              SingleInstance::Outcome::HandedOver);
    ASSERT_TRUE(activations.wait(3000));
    EXPECT_EQ(activations.at(2).at(0).toString(), QLatin1String("/cwd|penlet"));
    EXPECT_EQ(activations.at(2).at(1).toString(), QString());

    test::TempDir other;
    SingleInstance elsewhere(other.path());
    // A guard on a different folder does not see the first one and becomes primary itself.
    EXPECT_EQ(elsewhere.start(QStringLiteral("x")), SingleInstance::Outcome::Primary);
}

// Two real processes of the application with the same data folder.
TEST(SingleInstance, SecondProcessExitsZeroAndRaisesTheFirst)
{
    // Both processes get this folder through --data-dir, which is what lets the second one find
    // the first.
    test::TempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the application run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList args{QStringLiteral("--data-dir"), dir.path()};

    QProcess first;
    first.setProcessEnvironment(env);
    // Merged channels let the loop below find the log line on whichever stream it is written to.
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(PENLET_APP_BINARY), args);
    ASSERT_TRUE(first.waitForStarted());
    QByteArray firstOutput;
    // Reads in 50 ms slices and adds each piece to firstOutput until the first process logs that
    // it is running. It gives up after 15 seconds and then prints what it collected.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        first.waitForReadyRead(50);
        firstOutput += first.readAll();
        return firstOutput.contains("[penlet] running for");
    }, 15000)) << firstOutput.constData();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(PENLET_APP_BINARY), args);
    // The second start must end by itself. Handing over ends it with code 0 rather than opening a
    // window.
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAll().contains("[penlet] running for")); // never opened a window

    // The primary logs when a hand-over raised its window. firstOutput keeps growing, so text read
    // earlier is still searched.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        first.waitForReadyRead(50);
        firstOutput += first.readAll();
        return firstOutput.contains("a second start brought the window to the front");
    }, 10000)) << firstOutput.constData();

    // A start with an option it does not know (an older launcher, a typo) still hands over, with
    // the activation token it was given.
    QProcess third;
    QProcessEnvironment withToken = env;
    // The token comes in through the environment and must reach the primary, whose log line then
    // mentions it.
    withToken.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-from-the-launcher"));
    third.setProcessEnvironment(withToken);
    third.start(QStringLiteral(PENLET_APP_BINARY), args + QStringList{QStringLiteral("--no-such-option")});
    ASSERT_TRUE(third.waitForFinished(15000));
    // With a running copy, an unknown option still ends in 0. The Startup test below expects 1 for
    // the same option when no copy runs.
    EXPECT_EQ(third.exitCode(), 0) << third.readAllStandardError().constData();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        first.waitForReadyRead(50);
        firstOutput += first.readAll();
        return firstOutput.contains("brought the window to the front with an activation token");
    }, 10000)) << firstOutput.constData();

    // The first process must still be running, since nothing asked it to quit. It is then killed
    // so it does not outlive the test.
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill(); // the process this test started
    first.waitForFinished(5000);
}

// Without a running copy, a start that cannot go on says why and ends (on a screen, in a message
// box as well; the test platform has none, so standard error only).
TEST(Startup, BadOptionsAndABadBackendFileAreReportedAndEndTheStart)
{
    // Each case gives extra arguments, optional backend.json contents, the exit code expected and
    // a piece of text standard error must contain.
    struct Case
    {
        QStringList extraArgs;
        QByteArray backendJson; // written to the data folder when not empty
        int exitCode;
        QString reason;
    };
    // Option errors end with 1 and backend problems with 101. The last case only requires that the
    // host of the given URL appears on standard error.
    const Case cases[] = {
        {{QStringLiteral("--no-such-option")}, {}, 1, QStringLiteral("Unknown option 'no-such-option'.")},
        {{QStringLiteral("--backend-url")}, {}, 1, QStringLiteral("Missing value after '--backend-url'.")},
        {{}, "[1, 2", 101, QStringLiteral("backend.json is not a JSON object")},
        {{QStringLiteral("--backend-url"), QStringLiteral("http://example.org")}, {}, 101, QStringLiteral("example.org")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        test::TempDir dir;
        // An empty backendJson means no file is written, so the option cases and the URL case run
        // without one.
        if (!c.backendJson.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("backend.json")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.backendJson);
        }
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Removing the variable keeps a backend URL from the surrounding environment out of every
        // case.
        env.remove(QStringLiteral("PENLET_BACKEND_URL"));
        app.setProcessEnvironment(env);
        // Each case uses its own fresh folder, so there is no running copy to hand over to and the
        // start must fail on its own.
        app.start(QStringLiteral(PENLET_APP_BINARY), QStringList{QStringLiteral("--data-dir"), dir.path()} + c.extraArgs);
        ASSERT_TRUE(app.waitForFinished(15000));
        EXPECT_EQ(app.exitCode(), c.exitCode);
        const QString err = QString::fromUtf8(app.readAllStandardError());
        EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
        // A failed start must never reach the point where it logs that it is running.
        EXPECT_FALSE(err.contains(QLatin1String("[penlet] running for")));
    }
}

TEST(Startup, TheFailureBoxNamesTheReason)
{
    // The test owns the box through unique_ptr. The reason passed in goes into the informative
    // text, under a fixed headline and title.
    const std::unique_ptr<QMessageBox> box(StartupFailure::makeBox(QStringLiteral("/x/backend.json is not a JSON object")));
    EXPECT_EQ(box->windowTitle(), QLatin1String("Penlet"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), QLatin1String("Penlet could not start."));
    EXPECT_EQ(box->informativeText(), QLatin1String("/x/backend.json is not a JSON object"));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
}

} // namespace
} // namespace penlet::host
