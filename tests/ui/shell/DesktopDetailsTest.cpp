// Details a desktop user notices: picker headings, the divider's transition and hover state, the
// toasts' line height, the dialog's open and close animations, the menu bar's font after a reload.
#include "Find.h"
#include "ShellFixture.h"

#include "core/shell/PaneLayoutStore.h"
#include "core/shell/UserRequests.h"
#include "support/TempDir.h"
#include "ui/common/DialogHost.h"
#include "ui/common/ToastHost.h"
#include "ui/common/ToastView.h"
#include "ui/frame/PaneDivider.h"
#include "ui/theme/ThemePickerSheet.h"
#include "ui/theme/ThemeService.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

namespace penlet::ui {
namespace {

TEST(ThemePicker, SectionsAreHeadedLightAndDark)
{
    Shell s;
    auto* picker = new ThemePickerSheet(&s.window, s.app->theme());
    picker->setAnimated(false);
    picker->open();
    QStringList labels;
    for (const QLabel* label : picker->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Light"))) << labels.join(u',').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Dark")));
    EXPECT_FALSE(labels.contains(QStringLiteral("LIGHT")));
}

QColor centreLineColour(QWidget* divider)
{
    // The middle of the 1-pixel resting line, which the 3-pixel active line covers too.
    return divider->grab().toImage().pixelColor((divider->width() - 1) / 2, divider->height() / 2);
}

TEST(PaneDivider, LineChangesOver120MsAndComesBackAtRestAfterACollapse)
{
    Shell s;
    const UiColors colours = s.app->theme().colors();
    auto* divider = test::findByName<PaneDivider>(&s.window, QStringLiteral("Resize list"));
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(centreLineColour(divider), colours.border);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), divider->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(divider, &enter);
    EXPECT_TRUE(divider->isActive());
    EXPECT_LT(divider->activeness(), 1.0); // not at once
    QTest::qWait(PaneDivider::kTransitionMs / 2);
    EXPECT_GT(divider->activeness(), 0.0);
    EXPECT_LT(divider->activeness(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return divider->activeness() == 1.0; }, 1000));
    EXPECT_EQ(centreLineColour(divider), colours.accent);

    // A double-click collapses both panes with the pointer still over the divider: no leave event
    // ever reaches it. Brought back, it rests.
    QTest::mouseDClick(divider, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(s.app->panes().middleCollapsed());
    QTest::mouseClick(test::findByName<QToolButton>(&s.window, QStringLiteral("Restore hidden pane")), Qt::LeftButton);
    divider = test::findByName<PaneDivider>(&s.window, QStringLiteral("Resize list"));
    ASSERT_NE(divider, nullptr);
    EXPECT_FALSE(divider->isActive());
    EXPECT_EQ(divider->activeness(), 0.0);
    EXPECT_EQ(centreLineColour(divider), colours.border);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the press of the double-click left no drag behind
}

TEST(Toasts, MessageLinesAreTwentyPixelsApart)
{
    Shell s;
    s.app->toasts().setAnimated(false);
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("HHHH");
    shell::emitToast(shell::Toast{QStringLiteral("info"), words.join(u' '), 5000, {}});
    auto* toast = s.window.findChild<ToastView*>();
    ASSERT_NE(toast, nullptr);
    QTest::qWait(0);
    const QImage image = toast->grab().toImage();
    const QColor text = s.app->theme().colors().text;
    // Rows holding glyph ink, between the icon and the close button, gathered into bands.
    QList<int> bandTops;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 56; x < image.width() - 48 && !ink; ++x) {
            const QColor c = image.pixelColor(x, y);
            ink = std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) + std::abs(c.blue() - text.blue()) < 60;
        }
        if (ink && !inBand)
            bandTops << y;
        inBand = ink;
    }
    ASSERT_EQ(bandTops.size(), 3) << "three lines, the last elided";
    EXPECT_EQ(bandTops[1] - bandTops[0], 20);
    EXPECT_EQ(bandTops[2] - bandTops[1], 20);
    EXPECT_EQ(toast->height(), 3 * 20 + 2 * 14);
    toast->grab().save(test::artifactPath(QStringLiteral("shell-toast-three-lines.png")));
}

TEST(Dialogs, OpeningSpringsInAndAnsweringFadesOutFirst)
{
    Shell s;
    DialogHost& host = s.app->dialogs();
    QFuture<bool> first = shell::confirm(shell::DialogRequest{{}, QStringLiteral("Open?"), {}, {}, false, false});
    EXPECT_LT(host.opacity(), 0.2);
    EXPECT_NEAR(host.cardScale(), 0.96, 0.01);
    qreal largest = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < DialogHost::kOpenSpringMs + 150) {
        QTest::qWait(5);
        largest = std::max(largest, host.cardScale());
    }
    EXPECT_EQ(host.opacity(), 1.0);
    EXPECT_EQ(host.cardScale(), 1.0);
    EXPECT_GT(largest, 1.0); // a spring, not a plain ease

    QTest::mouseClick(test::findByName<QPushButton>(&s.window, QStringLiteral("Confirm")), Qt::LeftButton);
    EXPECT_FALSE(first.isFinished()); // the answer comes after the fade
    EXPECT_TRUE(host.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isFinished(); }, 1000));
    EXPECT_TRUE(first.result());
    EXPECT_FALSE(host.isVisible());
    EXPECT_NEAR(host.cardScale(), 0.96, 0.01);

    // A request arriving while the previous one fades out gets that answer delivered at once.
    QFuture<bool> second = shell::confirm(shell::DialogRequest{{}, QStringLiteral("Second?"), {}, {}, false, false});
    QTest::mouseClick(test::findByName<QPushButton>(&s.window, QStringLiteral("Cancel")), Qt::LeftButton);
    QFuture<bool> third = shell::alert(QStringLiteral("Third"));
    ASSERT_TRUE(second.isFinished());
    EXPECT_FALSE(second.result());
    EXPECT_TRUE(host.isVisible());
    EXPECT_FALSE(third.isFinished());
}

TEST(OverlayScrollBars, OfferNoMenuOfTheirOwn)
{
    Shell s;
    auto* area = new QScrollArea(&s.window);
    auto* tall = new QWidget;
    tall->setFixedSize(200, 2000);
    area->setWidget(tall);
    area->setGeometry(10, 40, 240, 300);
    area->show();
    QTest::qWait(0);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // Qt's own menu would run a nested loop: note whether it appeared, and close it if so.
    bool menuShown = false;
    QTimer::singleShot(300, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 20), bar->mapToGlobal(QPoint(3, 20)));
    QApplication::sendEvent(bar, &event);
    QTest::qWait(400);
    EXPECT_FALSE(menuShown);
}

TEST(Reload, TheMenuBarKeepsTheProductFont)
{
    Shell s;
    const QString family = s.app->theme().productFont().family;
    QMenuBar* bar = s.window.menuBar();
    EXPECT_EQ(QFontInfo(bar->font()).family(), family);
    for (int reload = 0; reload < 2; ++reload) {
        s.app.reset();
        s.app = std::make_unique<AppInterface>(s.window, s.prefs, s.clock);
        QTest::qWait(0);
        EXPECT_EQ(QFontInfo(bar->font()).family(), family) << "after reload " << reload + 1;
    }
    s.window.grab().save(test::artifactPath(QStringLiteral("shell-after-reload.png")));
}

} // namespace
} // namespace penlet::ui
