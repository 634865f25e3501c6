// Runs on a private session bus (dbus-run-session) with tests/support/portal-stand-in playing the
// desktop portal.
#include "ShellFixture.h"

#include "support/TempDir.h"
#include "ui/theme/PortalColorScheme.h"
#include "ui/theme/ThemeService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>

namespace penlet::ui {
namespace {

using Scheme = PortalColorScheme::Scheme;

// The stand-in portal, owning "org.freedesktop.portal.Desktop" on the test's bus while it lives.
class PortalStandIn
{
public:
    explicit PortalStandIn(int scheme, bool oldMethodOnly = false)
    {
        QStringList args{QString::number(scheme)};
        if (oldMethodOnly)
            args << QStringLiteral("--old");
        m_process.start(QStringLiteral(PENLET_PORTAL_STAND_IN), args);
        m_ready = m_process.waitForStarted() && m_process.waitForReadyRead(10000)
                  && m_process.readLine().trimmed() == "ready";
    }
    ~PortalStandIn()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        // Until the bus has dropped the name, a new stand-in could not take it.
        (void)QTest::qWaitFor(
            [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(PortalColorScheme::kService); },
            5000);
    }
    bool ready() const { return m_ready; }

    void setScheme(int scheme)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(PortalColorScheme::kService, PortalColorScheme::kPath,
                                                           QStringLiteral("org.penlet.test.PortalStandIn"),
                                                           QStringLiteral("SetColorScheme"));
        call << uint(scheme);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

TEST(PortalColorScheme, ReadsTheSchemeThroughEitherMethod)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
    struct Case
    {
        int value;
        bool oldMethodOnly;
        Scheme scheme;
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {1, false, Scheme::PreferDark, true},     {2, false, Scheme::PreferLight, false},
        {0, false, Scheme::NoPreference, {}},     {1, true, Scheme::PreferDark, true},
        {2, true, Scheme::PreferLight, false},    {7, false, Scheme::NoPreference, {}}, // unknown value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << (c.oldMethodOnly ? " via Read" : " via ReadOne"));
        PortalStandIn portal(c.value, c.oldMethodOnly);
        ASSERT_TRUE(portal.ready());
        PortalColorScheme scheme;
        EXPECT_EQ(scheme.scheme(), c.scheme);
        EXPECT_EQ(scheme.prefersDark(), c.dark);
    }
}

TEST(PortalColorScheme, WithoutAPortalThePaletteDecidesUntilOneStarts)
{
    PortalColorScheme scheme;
    EXPECT_EQ(scheme.scheme(), Scheme::Unknown);
    EXPECT_EQ(scheme.prefersDark(), std::nullopt);

    // A portal that comes up later is heard from its first change on.
    PortalStandIn portal(0);
    ASSERT_TRUE(portal.ready());
    QSignalSpy changes(&scheme, &PortalColorScheme::changed);
    portal.setScheme(1);
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_EQ(scheme.prefersDark(), true);
}

TEST(PortalColorScheme, AutoThemeSwitchesLiveWithThePortal)
{
    PortalStandIn portal(2);
    ASSERT_TRUE(portal.ready());
    Shell s; // a fresh profile: the theme mode is "auto"
    ThemeService& theme = s.app->theme();
    ASSERT_EQ(theme.state().themeMode(), shell::ThemePreference::Auto);
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(s.window.palette().color(QPalette::Window), QColor(0xF4, 0xEA, 0xD9)); // Paper

    portal.setScheme(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }, 5000));
    EXPECT_EQ(s.window.palette().color(QPalette::Window), QColor(0x14, 0x12, 0x0F)); // Ink
    s.window.grab().save(test::artifactPath(QStringLiteral("portal-dark.png")));

    // "No preference" hands the choice back to the palette (light under the test platform), and a
    // palette change does not override a stated preference.
    portal.setScheme(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !theme.isDark(); }, 5000));
    portal.setScheme(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }, 5000));
    const QPalette original = QGuiApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    QGuiApplication::setPalette(light);
    QCoreApplication::processEvents();
    EXPECT_TRUE(theme.isDark());
    QGuiApplication::setPalette(original);

    // A fixed mode ignores the desktop.
    theme.state().setThemeMode(shell::ThemePreference::Light);
    portal.setScheme(1);
    QTest::qWait(100);
    EXPECT_FALSE(theme.isDark());
}

} // namespace
} // namespace penlet::ui
