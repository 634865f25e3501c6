#include "Find.h"
#include "ShellFixture.h"

#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/shell/UserRequests.h"
#include "support/TempDir.h"
#include "ui/common/DialogHost.h"
#include "ui/common/ToastHost.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/MainWindow.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

using shell::DialogRequest;
using shell::Toast;

TEST(Toasts, SameKeyReplacesStackKeepsOthersAndTimersUseTheClock)
{
    Shell s;
    s.app->toasts().setAnimated(false);
    shell::emitToast(Toast{QStringLiteral("info"), QStringLiteral("Syncing…"), 5000, QStringLiteral("sync")});
    shell::emitToast(Toast{QStringLiteral("error"), QStringLiteral("Export failed"), 2000, {}});
    shell::emitToast(Toast{QStringLiteral("success"), QStringLiteral("Synced"), 5000, QStringLiteral("sync")});
    EXPECT_EQ(s.app->toasts().visibleMessages(), (QStringList{QStringLiteral("Export failed"), QStringLiteral("Synced")}));
    ASSERT_TRUE(s.app->toasts().isVisible());
    // Stacked at the bottom centre, 24 above the edge.
    const QRect host = s.app->toasts().geometry();
    EXPECT_EQ(host.bottom() + 1, s.window.height() - 24);
    EXPECT_NEAR(host.center().x(), s.window.width() / 2, 1);
    EXPECT_LE(host.width(), 520);
    s.window.grab().save(test::artifactPath(QStringLiteral("shell-toasts.png")));

    s.clock.advanceMs(2000);
    s.app->toasts().expireDue();
    EXPECT_EQ(s.app->toasts().visibleMessages(), QStringList{QStringLiteral("Synced")});

    auto* close = test::findByName<QToolButton>(&s.window, QStringLiteral("Dismiss notification"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(s.app->toasts().visibleMessages().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.app->toasts().isVisible(); }));
}

TEST(Toasts, AnimatedDismissalRemovesTheToastAfterItsFade)
{
    Shell s;
    shell::emitToast(Toast{QStringLiteral("info"), QStringLiteral("Saved"), 5000, {}});
    s.clock.advanceMs(5000);
    s.app->toasts().expireDue();
    EXPECT_TRUE(s.app->toasts().visibleMessages().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.app->toasts().isVisible(); }, 2000));
}

TEST(Dialogs, ScrimDismissalAnswersFalseForConfirmTrueForAlert)
{
    Shell s;
    s.app->dialogs().setAnimated(false);
    struct Row
    {
        bool alert;
        bool expected;
    };
    for (const Row row : {Row{false, false}, Row{true, true}}) {
        SCOPED_TRACE(row.alert ? "alert" : "confirm");
        QFuture<bool> answer = row.alert ? shell::alert(QStringLiteral("Export finished."), QStringLiteral("Export"))
                                         : shell::confirm(DialogRequest{QStringLiteral("Delete tag"),
                                                                        QStringLiteral("Delete this tag everywhere?"),
                                                                        QStringLiteral("Delete"), {}, true, false});
        auto* scrim = test::findByName(&s.window, QStringLiteral("Close dialog"));
        ASSERT_NE(scrim, nullptr);
        if (!row.alert)
            s.window.grab().save(test::artifactPath(QStringLiteral("shell-confirm.png")));
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_TRUE(answer.isFinished());
        EXPECT_EQ(answer.result(), row.expected);
        EXPECT_FALSE(s.app->dialogs().isVisible());
    }
}

TEST(Dialogs, ButtonsAnswerAndAReplacedRequestIsStillAnswered)
{
    Shell s;
    s.app->dialogs().setAnimated(false);
    QFuture<bool> first = shell::confirm(DialogRequest{{}, QStringLiteral("First?"), {}, {}, false, false});
    QFuture<bool> second = shell::confirm(DialogRequest{{}, QStringLiteral("Second?"), QStringLiteral("Go"),
                                                        QStringLiteral("Stay"), false, false});
    ASSERT_TRUE(first.isFinished());
    EXPECT_FALSE(first.result()); // replaced: answered as dismissed
    EXPECT_FALSE(second.isFinished());
    auto* go = test::findByName<QPushButton>(&s.window, QStringLiteral("Go"));
    ASSERT_NE(go, nullptr);
    EXPECT_NE(test::findByName<QPushButton>(&s.window, QStringLiteral("Stay")), nullptr);
    QTest::mouseClick(go, Qt::LeftButton);
    ASSERT_TRUE(second.isFinished());
    EXPECT_TRUE(second.result());

    QFuture<bool> notice = shell::alert(QStringLiteral("Done"));
    EXPECT_EQ(test::findByName<QPushButton>(&s.window, QStringLiteral("Cancel")), nullptr);
    QTest::mouseClick(test::findByName<QPushButton>(&s.window, QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_TRUE(notice.result());

    // Tearing the interface down answers whoever still waits.
    QFuture<bool> pending = shell::confirm(DialogRequest{{}, QStringLiteral("Leaving?"), {}, {}, false, false});
    s.app.reset();
    ASSERT_TRUE(pending.isFinished());
    EXPECT_FALSE(pending.result());
}

} // namespace
} // namespace penlet::ui
