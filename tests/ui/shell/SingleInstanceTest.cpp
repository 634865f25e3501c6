#include "host/SingleInstance.h"
#include "support/TempDir.h"
#include "ui/frame/MainWindow.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::host {
namespace {

TEST(SingleInstance, NamesAreScopedPerDataFolder)
{
    const QString a = SingleInstance::serverName(QStringLiteral("/tmp/a"));
    EXPECT_TRUE(a.startsWith(QLatin1String("com.penlet.desktop-sim-")));
    EXPECT_EQ(a, SingleInstance::serverName(QStringLiteral("/tmp/a/")));
    EXPECT_NE(a, SingleInstance::serverName(QStringLiteral("/tmp/b")));
    EXPECT_LT(a.size(), 64);
    EXPECT_EQ(SingleInstance::handOverMessage(QStringLiteral("/home/u"), {QStringLiteral("penlet"), QStringLiteral("-x")}),
              QLatin1String("/home/u|penlet|-x"));
}

TEST(SingleInstance, ASecondGuardHandsOverAndTheWindowComesBack)
{
    test::TempDir dir;
    SingleInstance first(dir.path());
    ASSERT_EQ(first.start(QStringLiteral("ignored")), SingleInstance::Outcome::Primary);
    ui::MainWindow window;
    window.show();
    window.showMinimized();
    QObject::connect(&first, &SingleInstance::activationRequested, &window, &ui::MainWindow::bringToFront);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(dir.path());
    EXPECT_EQ(second.start(QStringLiteral("/cwd|penlet")), SingleInstance::Outcome::HandedOver);
    ASSERT_TRUE(activations.wait(3000));
    EXPECT_EQ(activations.at(0).at(0).toString(), QLatin1String("/cwd|penlet"));
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);

    test::TempDir other;
    SingleInstance elsewhere(other.path());
    EXPECT_EQ(elsewhere.start(QStringLiteral("x")), SingleInstance::Outcome::Primary);
}

// Two real processes of the application with the same data folder.
TEST(SingleInstance, SecondProcessExitsZeroAndRaisesTheFirst)
{
    test::TempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList args{QStringLiteral("--data-dir"), dir.path()};

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(QStringLiteral(PENLET_APP_BINARY), args);
    ASSERT_TRUE(first.waitForStarted());
    QByteArray firstOutput;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        first.waitForReadyRead(50);
        firstOutput += first.readAll();
        return firstOutput.contains("[penlet] running for");
    }, 15000)) << firstOutput.constData();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(PENLET_APP_BINARY), args);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.readAll().contains("[penlet] running for")); // never opened a window

    EXPECT_TRUE(QTest::qWaitFor([&] {
        first.waitForReadyRead(50);
        firstOutput += first.readAll();
        return firstOutput.contains("a second start brought the window to the front");
    }, 10000)) << firstOutput.constData();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill(); // the process this test started
    first.waitForFinished(5000);
}

} // namespace
} // namespace penlet::host
