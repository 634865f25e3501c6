/*
 * Opens a MainWindow that deletes itself on close and checks its title, its 1100×760 opening size
 * and its 720×480 minimum. It then closes the window and waits for the QPointer to turn null,
 * which happens only once the deferred deletion has run.
 */
#include "support/TempDir.h"
#include "ui/frame/MainWindow.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

TEST(MainWindow, OpensWithItsRecordAndClosesCleanly)
{
    QPointer<MainWindow> window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Penlet"));
    EXPECT_EQ(window->size(), QSize(1100, 760));
    EXPECT_EQ(window->minimumSize(), QSize(720, 480));

    window->resize(300, 200); // the minimum holds
    EXPECT_GE(window->width(), 720);
    EXPECT_GE(window->height(), 480);

    window->grab().save(test::artifactPath(QStringLiteral("main-window.png")));
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
}

} // namespace
} // namespace penlet::ui
