/*
 * Exercises the root frame's whole-screen states: the crash screen that replaces the interface
 * when an event handler or a paint throws, the not-found page, and the database loading and error
 * screens with their retry. It also checks the skeleton's pulse timing and ends by saving light
 * and dark screenshots of these screens. Faults come from small widgets that throw in
 * mousePressEvent or paintEvent. LogCapture records Qt log output so tests can check what was
 * logged and that on-screen user text stayed out of the log. The database test wires SqlBridge,
 * DatabaseAdapter, LocalDb and AppStore to the frame, so a real open failure and its retry travel
 * through the store into the frame.
 */
#include "Find.h"
#include "ShellFixture.h"

#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/Error.h"
#include "core/shell/AppStore.h"
#include "core/store/LocalDb.h"
#include "support/Await.h"
#include "support/TempDir.h"
#include "ui/common/SheetFrame.h"
#include "ui/frame/CrashScreen.h"
#include "ui/frame/DatabaseSkeleton.h"
#include "ui/frame/NotFoundScreen.h"
#include "ui/frame/RootFrame.h"
#include "ui/theme/ScrollActivity.h"
#include "ui/theme/ThemeService.h"
#include "ui/theme/ThumbFader.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace penlet::ui {
namespace {

// Collects what the application logs while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // A capture-free lambda is required as the message handler, so it reaches the list through
        // a static pointer. Captures must therefore not overlap.
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines->append(text); });
    }
    ~LogCapture()
    {
        // The previous handler is restored before the pointer is cleared, so no later message can
        // reach the lambda with a null list.
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QString all() const { return m_lines.join(u'\n'); }

private:
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

// A screen with a fault: pressing it throws.
class FaultyWidget : public QWidget
{
public:
    FaultyWidget(std::function<void()> fault, QWidget* parent)
        : QWidget(parent)
        , m_fault(std::move(fault))
    {
        // The accessible name looks like user text. The crash test checks that the word "secret"
        // never reaches the log.
        setAccessibleName(QStringLiteral("Dear diary, my secret plans")); // an entry title, say
    }

protected:
    // The exception leaves from inside Qt's event delivery, which is where the crash screen has to
    // catch it.
    void mousePressEvent(QMouseEvent*) override { m_fault(); }

private:
    std::function<void()> m_fault;
};

TEST(CrashScreen, AFailureInAnEventHandlerReplacesTheInterfaceAndReloadBringsItBack)
{
    struct Row
    {
        const char* name;
        std::function<void()> fault;
        QString shown;
    };
    // The rows mark a boundary: messages of 299 characters are shown as given, while 300
    // characters or a thrown non-exception value show the generic text.
    const QString longText(300, u'x');
    const Row rows[] = {
        {"core error", [] { throw Error(QStringLiteral("database penlet.db not loaded")); },
         QStringLiteral("database penlet.db not loaded")},
        {"299 characters", [t = QString(299, u'y')] { throw Error(t); }, QString(299, u'y')},
        {"300 characters", [longText] { throw Error(longText); }, QStringLiteral("Something went wrong.")},
        {"not an exception object", [] { throw 42; }, QStringLiteral("Something went wrong.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shell s;
        // The widget is parented to the frame, so the logged location names the RootFrame class.
        auto* faulty = new FaultyWidget(row.fault, &s.app->frame());
        faulty->setGeometry(0, 0, 50, 50);
        faulty->show();
        // Capture starts just before the click, so only output from the crash is checked.
        LogCapture log;
        QTest::mouseClick(faulty, Qt::LeftButton);

        QWidget* crash = test::findByName(&s.window, QStringLiteral("Crash screen"));
        ASSERT_NE(crash, nullptr);
        EXPECT_FALSE(s.app->frame().isVisible());
        EXPECT_EQ(test::findByName<QLabel>(&s.window, QStringLiteral("Crash message"))->text(), row.shown);
        EXPECT_TRUE(log.all().contains(QLatin1String("[penlet] render crash:")));
        EXPECT_TRUE(log.all().contains(QLatin1String("penlet::ui::RootFrame"))); // where it happened
        EXPECT_FALSE(log.all().contains(QLatin1String("secret"))); // names on screen may be user text

        // The Reload button raises reloadRequested exactly once, and after one event-loop turn the
        // crash screen is gone.
        QSignalSpy reloads(&s.window, &MainWindow::reloadRequested);
        QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QStringLiteral("Reload app")),
                          Qt::LeftButton);
        EXPECT_EQ(reloads.count(), 1);
        QTest::qWait(0);
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Crash screen")), nullptr);
    }
}

// A screen that fails while drawing: the failure surfaces inside the window's repaint.
class FaultyPainting : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The painter is still active while the exception leaves paintEvent, so crash handling has
        // to cope with a painter that never finished.
        QPainter painter(this); // open while the failure unwinds
        painter.fillRect(rect(), Qt::red);
        throw Error(QStringLiteral("Cannot draw the calendar"));
    }
};

TEST(CrashScreen, AFailureWhileDrawingShowsItToo)
{
    Shell s;
    auto* faulty = new FaultyPainting(&s.app->frame());
    faulty->setGeometry(0, 0, 50, 50);
    LogCapture log;
    faulty->show();
    // Painting happens after show() through the event loop, so the test waits for the crash screen
    // to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.window.crashScreen() != nullptr; }, 2000));
    EXPECT_EQ(test::findByName<QLabel>(&s.window, QStringLiteral("Crash message"))->text(),
              QLatin1String("Cannot draw the calendar"));
    // The broken screen is gone from view, so it does not fail again on every repaint.
    s.window.repaint();
    EXPECT_EQ(log.all().count(QLatin1String("[penlet] render crash:")), 1);
    s.window.grab().save(test::artifactPath(QStringLiteral("frame-crash-from-paint.png")));
}

TEST(NotFound, OffersTheAppWhenUnlockedAndHomeOtherwise)
{
    Shell s;
    RootFrame& frame = s.app->frame();
    frame.notFoundScreen()->setAnimated(false);
    // This path is rewritten to /notes rather than shown as not found.
    frame.setLocation(shell::Location::parse(QStringLiteral("/others"))); // a tab, not a page
    EXPECT_EQ(frame.location().toString(), QLatin1String("/notes"));
    EXPECT_FALSE(frame.isShowingNotFound());
    // An unknown deep path shows the not-found page without the sidebar divider. The attempted
    // path is described without its "?id=1" query.
    frame.pushLocation(shell::Location::parse(QStringLiteral("/journal/2024/lost?id=1")));
    ASSERT_TRUE(frame.isShowingNotFound());
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Resize sidebar")), nullptr);
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Attempted path"))->accessibleDescription(),
              QLatin1String("/journal/2024/lost"));
    for (const char* place : {"Journal", "Notes", "Settings"})
        EXPECT_NE(test::findByName(&s.window, QString::fromLatin1(place)), nullptr) << place;

    // Go back returns to the previous location, /notes.
    QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QStringLiteral("Go back")),
                      Qt::LeftButton);
    EXPECT_EQ(frame.location().toString(), QLatin1String("/notes"));

    struct Row
    {
        bool unlocked;
        const char* button;
        const char* lands;
    };
    // When unlocked, the row's button leads to /journal and the Settings link is offered. When
    // locked, it leads to /(auth)/welcome and Settings is hidden.
    for (const Row row :
         {Row{true, "Open Penlet", "/journal"}, Row{false, "Back to home", "/(auth)/welcome"}}) {
        SCOPED_TRACE(row.button);
        frame.setUnlocked(row.unlocked);
        frame.setLocation(shell::Location::parse(QStringLiteral("/nowhere")));
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Settings")) != nullptr, row.unlocked);
        QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QString::fromLatin1(row.button)),
                          Qt::LeftButton);
        EXPECT_EQ(frame.location().toString(), QString::fromLatin1(row.lands));
        // Without history "Go back" goes to the same place.
        frame.setLocation(shell::Location::parse(QStringLiteral("/nowhere")));
        // History is drained so that Go back has nothing to return to and falls back to the row's
        // landing place.
        while (frame.canGoBack())
            frame.goBack();
        frame.setLocation(shell::Location::parse(QStringLiteral("/nowhere")));
        QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QStringLiteral("Go back")),
                          Qt::LeftButton);
        EXPECT_EQ(frame.location().toString(), QString::fromLatin1(row.lands));
    }
    frame.setUnlocked(true);
    frame.setLocation(shell::Location::parse(QStringLiteral("/nowhere")));
    QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QStringLiteral("Settings")),
                      Qt::LeftButton);
    EXPECT_EQ(frame.location().toString(), QLatin1String("/settings"));
}

TEST(DatabaseState, SkeletonThenErrorThenTryAgainOpensIt)
{
    Shell s;
    test::TempDir dir;
    // A file where the database folder should be: opening fails until it is gone.
    const QString folder = dir.filePath(QStringLiteral("data"));
    {
        // A plain file where the data folder should be makes opening fail. The inner scope closes
        // the file before the bridge is built, and removing it later lets the retry succeed.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    bridge::SqlBridge sqlBridge(folder);
    bridge::DatabaseAdapter adapter(sqlBridge);
    store::LocalDb localDb(adapter);
    shell::AppStore store(s.prefs);
    RootFrame& frame = s.app->frame();
    frame.bindAppStore(store, &localDb);

    // Before initDb runs, both widths show the loading skeleton, with neither the sidebar divider
    // nor the section tabs.
    for (int width : {1100, 767}) {
        SCOPED_TRACE(width);
        s.window.resize(width, 700);
        QTest::qWait(0);
        EXPECT_EQ(frame.databaseState().kind, DatabaseState::Kind::Loading);
        EXPECT_NE(test::findByName(&s.window, QStringLiteral("Loading")), nullptr);
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Resize sidebar")), nullptr);
        EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Section")), nullptr);
    }
    s.window.resize(1100, 700);

    // The failed open turns the frame to Failed, and the error label shows the store's dbError
    // text.
    test::await(store.initDb(localDb));
    ASSERT_EQ(frame.databaseState().kind, DatabaseState::Kind::Failed);
    auto* message = test::findByName<QLabel>(&s.window, QStringLiteral("Database error"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), *store.dbError());
    EXPECT_FALSE(message->text().isEmpty());
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Loading")), nullptr);

    ASSERT_TRUE(QFile::remove(folder));
    // Try again raises retryDatabaseRequested once. The retry then runs through the store until it
    // reports ready, polled for up to 5 s.
    QSignalSpy retries(&frame, &RootFrame::retryDatabaseRequested);
    QTest::mouseClick(test::findByName<QAbstractButton>(&s.window, QStringLiteral("Try again")),
                      Qt::LeftButton);
    EXPECT_EQ(retries.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.isDbReady(); }, 5000));
    EXPECT_EQ(frame.databaseState().kind, DatabaseState::Kind::Ready);
    EXPECT_NE(test::findByName(&s.window, QStringLiteral("Resize sidebar")), nullptr);
    EXPECT_EQ(test::findByName(&s.window, QStringLiteral("Database error")), nullptr);
}

TEST(DatabaseState, SkeletonBarsPulseBetweenTheirBoundsOneAfterAnother)
{
    struct Row
    {
        qint64 elapsedMs;
        int bar;
        qreal opacity;
    };
    // Bar 0 pulses between 0.4 and 0.85: 0.4 at 0 ms, 0.85 at 700 ms, back to 0.4 at 1400 ms,
    // 0.625 at 350 ms, and 0.85 again at 2100 ms. Bar 1 peaks at 820 ms, 120 ms after bar 0. Bar 3
    // still reads 0.4 at 100 ms because it has not started yet.
    const Row rows[] = {
        {0, 0, 0.4},     {700, 0, 0.85},  {1400, 0, 0.4}, {350, 0, 0.625},
        {2100, 0, 0.85}, {700, 1, 0.818}, {820, 1, 0.85}, {100, 3, 0.4}, // not started yet
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.elapsedMs) + " bar " + std::to_string(row.bar));
        EXPECT_NEAR(DatabaseSkeleton::barOpacity(row.elapsedMs, row.bar), row.opacity, 0.01);
    }
}

// The new screens in a light and a dark theme, for people to look at.
TEST(FrameScreens, Screenshots)
{
    // Each theme gets its own fresh Shell, so nothing from the light pass carries into the dark
    // pass.
    for (const bool dark : {false, true}) {
        Shell s;
        RootFrame& frame = s.app->frame();
        s.app->theme().state().setThemeMode(dark ? shell::ThemePreference::Dark
                                                 : shell::ThemePreference::Light);
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // shot lets pending layout and painting run, then saves the window as
        // frame-<screen>-<mode>.png.
        const auto shot = [&](const QString& name) {
            QTest::qWait(0);
            s.window.grab().save(test::artifactPath(QStringLiteral("frame-%1-%2.png").arg(name, mode)));
        };
        frame.setDatabaseState(DatabaseState::loading());
        shot(QStringLiteral("skeleton"));
        frame.setDatabaseState(DatabaseState::failed(QStringLiteral("unable to open database file")));
        shot(QStringLiteral("database-error"));
        frame.setDatabaseState(DatabaseState::ready());
        frame.setSearchOpen(true);
        shot(QStringLiteral("search"));
        frame.setSearchOpen(false);

        frame.notFoundScreen()->setAnimated(false);
        // The very long path gives the not-found page enough text to need scrolling once the
        // window is at its minimum size.
        frame.setLocation(shell::Location::parse(QStringLiteral(
            "/journal/2024/some/very/long/path/that/nobody/ever/wrote/down/anywhere/at/all/lost")));
        shot(QStringLiteral("not-found"));
        s.window.resize(MainWindow::kMinimumSize);
        // poke marks scroll activity so the overlay bars fade in. The test then waits for a
        // visible bar whose thumb alpha has reached at least 60.
        ScrollActivity::instance().poke(); // the overlay bar while scrolling
        const auto bars = frame.notFoundScreen()->findChildren<QScrollBar*>();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(bars.begin(), bars.end(), [](QScrollBar* bar) {
                    return bar->isVisible() && ThumbFader::of(bar) &&
                           ThumbFader::of(bar)->color().alpha() >= 60;
                });
            },
            1000)); // the fade-in
        shot(QStringLiteral("not-found-short-scrolling"));
        s.window.resize(MainWindow::kInitialSize);
        frame.setUnlocked(false);
        shot(QStringLiteral("not-found-locked"));
        frame.setUnlocked(true);
        frame.setLocation(shell::Location::parse(QStringLiteral("/journal")));

        s.window.resize(767, 700);
        frame.setDatabaseState(DatabaseState::loading());
        shot(QStringLiteral("narrow-skeleton"));
        frame.setDatabaseState(DatabaseState::ready());
        frame.setOthersSheetOpen(true);
        auto* sheet = frame.findChild<SheetFrame*>();
        ASSERT_NE(sheet, nullptr);
        // The screenshot waits until the sheet no longer carries a graphics effect.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->sheet()->graphicsEffect(); }, 2000)); // the entrance
        shot(QStringLiteral("narrow-others"));
        frame.setOthersSheetOpen(false);

        // The crash screen is shown directly with a message, so no throwing widget is needed for
        // the picture.
        s.window.showCrashScreen(QStringLiteral("Cannot read properties of undefined (reading 'title')"));
        shot(QStringLiteral("crash"));
    }
}

} // namespace
} // namespace penlet::ui
