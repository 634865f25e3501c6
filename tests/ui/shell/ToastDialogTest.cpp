/*
 * Checks the toast stack, the confirm and alert dialogs and the sheet frame's focus handling.
 * Toasts and dialogs are raised through shell::emitToast, shell::confirm and shell::alert and
 * appear in the toast and dialog hosts of the interface Shell builds. Each dialog answers through
 * a QFuture<bool>. Animations are turned off where a test reads the result right after a click,
 * and the manual clock decides when toasts are due to expire. The sheet test uses a bare window of
 * its own.
 */
#include "Find.h"
#include "ShellFixture.h"

#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/shell/UserRequests.h"
#include "support/TempDir.h"
#include "ui/common/DialogHost.h"
#include "ui/common/SheetFrame.h"
#include "ui/common/ToastHost.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/MainWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

using shell::DialogRequest;
using shell::Toast;

TEST(Toasts, SameKeyReplacesStackKeepsOthersAndTimersUseTheClock)
{
    Shell s;
    s.app->toasts().setAnimated(false);
    // The message "Syncing…" lasts 5000 ms and carries the key "sync".
    shell::emitToast(Toast{QStringLiteral("info"), QStringLiteral("Syncing…"), 5000, QStringLiteral("sync")});
    shell::emitToast(Toast{QStringLiteral("error"), QStringLiteral("Export failed"), 2000, {}});
    // This toast has the same key as the first, so it replaces it. The keyless error toast stays,
    // which gives the order "Export failed" then "Synced".
    shell::emitToast(Toast{QStringLiteral("success"), QStringLiteral("Synced"), 5000, QStringLiteral("sync")});
    EXPECT_EQ(s.app->toasts().visibleMessages(), (QStringList{QStringLiteral("Export failed"), QStringLiteral("Synced")}));
    ASSERT_TRUE(s.app->toasts().isVisible());
    // Stacked at the bottom centre, 24 above the edge.
    const QRect host = s.app->toasts().geometry();
    // bottom() + 1 is the first row below the rectangle, and it must sit 24 pixels above the
    // window's lower edge.
    EXPECT_EQ(host.bottom() + 1, s.window.height() - 24);
    // The stack is centred to within one pixel.
    EXPECT_NEAR(host.center().x(), s.window.width() / 2, 1);
    // However wide the window, the stack is at most 520 pixels wide.
    EXPECT_LE(host.width(), 520);
    s.window.grab().save(test::artifactPath(QStringLiteral("shell-toasts.png")));

    // Advancing the manual clock alone removes nothing. expireDue then drops each toast whose time
    // has passed, here the 2000 ms one.
    s.clock.advanceMs(2000);
    s.app->toasts().expireDue();
    EXPECT_EQ(s.app->toasts().visibleMessages(), QStringList{QStringLiteral("Synced")});

    // The remaining toast's close button dismisses it at once.
    auto* close = test::findByName<QToolButton>(&s.window, QStringLiteral("Dismiss notification"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(s.app->toasts().visibleMessages().isEmpty());
    // The host hides once it is empty. qWaitFor allows for that happening in a later event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.app->toasts().isVisible(); }));
}

TEST(Toasts, AnimatedDismissalRemovesTheToastAfterItsFade)
{
    Shell s;
    shell::emitToast(Toast{QStringLiteral("info"), QStringLiteral("Saved"), 5000, {}});
    // With animation on, expiry removes the message at once, but the host hides only after the
    // fade, hence the two-second wait.
    s.clock.advanceMs(5000);
    s.app->toasts().expireDue();
    EXPECT_TRUE(s.app->toasts().visibleMessages().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.app->toasts().isVisible(); }, 2000));
}

// A toast is an alert to assistive technology and reads as its message (announcing it is proven
// over AT-SPI, tests/ui/a11y); the brand images of the welcome screen under it are images, not
// fillers.
TEST(Toasts, AreAlertsAndTheBrandIsImages)
{
    Shell s;
    s.app->toasts().setAnimated(false);
    shell::emitToast(Toast{QStringLiteral("success"), QStringLiteral("Link copied"), 5000, {}});

    auto* view = test::findByName(&s.window, QStringLiteral("Link copied"));
    ASSERT_NE(view, nullptr);
    QAccessibleInterface* toast = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(toast, nullptr);
    // The toast reports the alert role, and its accessible name is the message text.
    EXPECT_EQ(toast->role(), QAccessible::AlertMessage);
    EXPECT_EQ(toast->text(QAccessible::Name), QLatin1String("Link copied"));

    int images = 0;
    // Counts every visible brand widget. Each one must be a Graphic with a name.
    for (QWidget* w : s.window.findChildren<QWidget*>())
        if (w->isVisible() && (w->inherits("penlet::ui::PenletIcon") || w->inherits("penlet::ui::PenletWordmark"))) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->role(), QAccessible::Graphic);
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty());
            ++images;
        }
    EXPECT_GE(images, 2); // mark and wordmark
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
    // A confirm dismissed by the scrim answers false, while an alert answers true either way.
    for (const Row row : {Row{false, false}, Row{true, true}}) {
        SCOPED_TRACE(row.alert ? "alert" : "confirm");
        QFuture<bool> answer = row.alert ? shell::alert(QStringLiteral("Export finished."), QStringLiteral("Export"))
                                         : shell::confirm(DialogRequest{QStringLiteral("Delete tag"),
                                                                        QStringLiteral("Delete this tag everywhere?"),
                                                                        QStringLiteral("Delete"), {}, true, false});
        // The scrim is the element named Close dialog. The click goes to (5, 5) within it.
        auto* scrim = test::findByName(&s.window, QStringLiteral("Close dialog"));
        ASSERT_NE(scrim, nullptr);
        if (!row.alert)
            s.window.grab().save(test::artifactPath(QStringLiteral("shell-confirm.png")));
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
        // With animation off, the future is finished by the time the click returns, so no wait is
        // needed.
        ASSERT_TRUE(answer.isFinished());
        EXPECT_EQ(answer.result(), row.expected);
        EXPECT_FALSE(s.app->dialogs().isVisible());
    }
}

TEST(Dialogs, ButtonsAnswerAndAReplacedRequestIsStillAnswered)
{
    Shell s;
    s.app->dialogs().setAnimated(false);
    // The second request replaces the first while the first is still waiting, and the first future
    // finishes at once with false.
    QFuture<bool> first = shell::confirm(DialogRequest{{}, QStringLiteral("First?"), {}, {}, false, false});
    QFuture<bool> second = shell::confirm(DialogRequest{{}, QStringLiteral("Second?"), QStringLiteral("Go"),
                                                        QStringLiteral("Stay"), false, false});
    ASSERT_TRUE(first.isFinished());
    EXPECT_FALSE(first.result()); // replaced: answered as dismissed
    EXPECT_FALSE(second.isFinished());
    auto* go = test::findByName<QPushButton>(&s.window, QStringLiteral("Go"));
    ASSERT_NE(go, nullptr);
    // The custom labels are the ones shown.
    EXPECT_NE(test::findByName<QPushButton>(&s.window, QStringLiteral("Stay")), nullptr);
    QTest::mouseClick(go, Qt::LeftButton);
    ASSERT_TRUE(second.isFinished());
    EXPECT_TRUE(second.result());

    QFuture<bool> notice = shell::alert(QStringLiteral("Done"));
    // An alert has only an OK button, no Cancel.
    EXPECT_EQ(test::findByName<QPushButton>(&s.window, QStringLiteral("Cancel")), nullptr);
    QTest::mouseClick(test::findByName<QPushButton>(&s.window, QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_TRUE(notice.result());

    // Tearing the interface down answers whoever still waits.
    QFuture<bool> pending = shell::confirm(DialogRequest{{}, QStringLiteral("Leaving?"), {}, {}, false, false});
    // Destroying the interface answers the request still waiting with false.
    s.app.reset();
    ASSERT_TRUE(pending.isFinished());
    EXPECT_FALSE(pending.result());
}

// Keyboard only: the filled button has the focus first, Tab and Shift+Tab go round the dialog's
// buttons and never out under the scrim, Return presses the focused button, Escape dismisses;
// afterwards the focus is back where it was.
TEST(Dialogs, KeyboardOnlyStaysInsideAndAnswers)
{
    Shell s;
    s.app->dialogs().setAnimated(false);
    // Waits until some widget holds the focus, so there is one to return to.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }));
    QWidget* before = QApplication::focusWidget();
    // Keys go to whatever holds the focus at that moment, as they would for a keyboard user.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    const auto focusedName = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString();
    };

    QFuture<bool> answer = shell::confirm(DialogRequest{QStringLiteral("Move to Trash"), QStringLiteral("Move it?"),
                                                        QStringLiteral("Move"), {}, true, false});
    // The filled button, Move, takes the focus when the dialog opens.
    EXPECT_EQ(focusedName(), QLatin1String("Move"));
    QStringList walked;
    // Three Tabs then two Shift+Tabs move only between the two buttons: Cancel, Move, Cancel, then
    // back to Move and Cancel.
    for (const bool back : {false, false, false, true, true}) {
        press(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        walked.append(focusedName());
    }
    EXPECT_EQ(walked, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Move"), QStringLiteral("Cancel"),
                                   QStringLiteral("Move"), QStringLiteral("Cancel")}));
    // Return presses the focused button, here Cancel, so the answer is false.
    press(Qt::Key_Return); // the focused one: Cancel
    ASSERT_TRUE(answer.isFinished());
    EXPECT_FALSE(answer.result());
    // The focus goes back to the widget that held it before the dialog.
    EXPECT_EQ(QApplication::focusWidget(), before);

    const struct
    {
        bool alert;
        Qt::Key key;
        bool expected;
    } rows[] = {
        {false, Qt::Key_Return, true}, // the filled button
        {false, Qt::Key_Enter, true},
        {false, Qt::Key_Escape, false},
        {true, Qt::Key_Return, true},
        {true, Qt::Key_Escape, true}, // an alert is only ever acknowledged
    };
    // Each row opens a fresh dialog with the focus on its filled button. Return and Enter confirm,
    // and Escape dismisses a confirm but acknowledges an alert.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.key) + (row.alert ? " alert" : " confirm"));
        QFuture<bool> next = row.alert ? shell::alert(QStringLiteral("Done."))
                                       : shell::confirm(DialogRequest{{}, QStringLiteral("Sure?"), {}, {}, false, false});
        press(row.key);
        ASSERT_TRUE(next.isFinished());
        EXPECT_EQ(next.result(), row.expected);
        EXPECT_FALSE(s.app->dialogs().isVisible());
        EXPECT_EQ(QApplication::focusWidget(), before);
    }
}

// An open sheet keeps Tab among its own rows, round and back, never out to the window under it.
TEST(Sheets, TabGoesRoundTheSheetsRows)
{
    // A bare window with one button, Under, which holds the focus before the sheet opens.
    QWidget window;
    window.resize(600, 500);
    auto* under = new QPushButton(QStringLiteral("Under"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    under->setFocus();
    SheetFrame sheet(&window, QStringLiteral("Theme"), QStringLiteral("Close theme picker"), 300);
    sheet.setAnimated(false);
    for (const char* row : {"Light", "Dark"}) {
        auto* button = new QPushButton(QString::fromLatin1(row));
        button->setAccessibleName(button->text());
        sheet.contentLayout()->addWidget(button);
    }
    // Opening the sheet moves the focus into it. The first Tab reaches Light, then Dark, then
    // wraps to Light, and Shift+Tab goes back to Dark without ever reaching Under.
    sheet.open();
    QStringList walked;
    for (const bool back : {false, false, false, true}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        walked.append(QApplication::focusWidget()->accessibleName());
    }
    EXPECT_EQ(walked, (QStringList{QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Light"),
                                   QStringLiteral("Dark")}));
}

} // namespace
} // namespace penlet::ui
