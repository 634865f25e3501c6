#include "core/common/AppIdentity.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/session/AppSession.h"
#include "core/shell/LaunchConfig.h"
#include "host/HostConfig.h"
#include "host/QuitSignals.h"
#include "host/SessionLifecycle.h"
#include "host/SingleInstance.h"
#include "host/StartupFailure.h"
#include "host/StartupProbe.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/AppRouter.h"
#include "ui/frame/GuardedApplication.h"
#include "ui/frame/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace penlet;

int main(int argc, char* argv[])
{
    ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(identity::productName());
    QApplication::setApplicationVersion(identity::version());
    QApplication::setOrganizationDomain(identity::identifier());

    // Names the .desktop entry: the desktop matches the window to its entry and icon by it.
    QGuiApplication::setDesktopFileName(identity::identifier());

    QCommandLineParser parser;
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    shell::addLaunchOptions(parser);
    // Parsed without exiting: a bad option must not keep a second start from handing over.
    const bool parsed = parser.parse(QApplication::arguments());
    if (parsed && parser.isSet(helpOption))
        parser.showHelp();
    if (parsed && parser.isSet(versionOption))
        parser.showVersion();
    const shell::LaunchOptions options = shell::launchOptionsFrom(parser);

    // Before any window, and whatever the options said: a running copy for this user and data
    // folder takes over.
    host::SingleInstance guard(shell::resolveLaunchFolders(options).databaseDir);
    const QString message = host::SingleInstance::handOverMessage(QDir::currentPath(), QApplication::arguments());
    if (guard.start(message, qEnvironmentVariable("XDG_ACTIVATION_TOKEN")) == host::SingleInstance::Outcome::HandedOver)
        return 0;

    if (!parsed) {
        host::StartupFailure::report(QStringLiteral("%1\nTry '%2 --help' for the options.")
                                         .arg(parser.errorText(), QApplication::applicationName().toLower()));
        return 1;
    }
    host::HostConfig config;
    shell::LaunchConfig launch;
    try {
        launch = shell::resolveLaunchConfig(options);
        config = host::buildHostConfig(launch.databaseDir);
    } catch (const Error& error) {
        host::StartupFailure::report(error.message());
        return error.message().startsWith(host::startupFailures::threadFailure)
                   ? 1
                   : host::startupFailures::contextFailureExitCode;
    }
    qInfo().noquote() << "[penlet] running for" << config.dataDir;

    ui::MainWindow window;
    // The session (preferences, database, backend, key store, auth state) and the interface over
    // it; a reload builds both again, so the database is reopened and migrations re-checked.
    shell::Location resumeAt; // where a reload picks up: the location shown before it
    host::SessionLifecycle lifecycle([&](std::unique_ptr<penlet::session::AppSession>& session,
                                         std::unique_ptr<ui::AppInterface>& interface) {
        session = std::make_unique<penlet::session::AppSession>(launch, systemClock());
        interface = std::make_unique<ui::AppInterface>(window, *session, systemClock(), resumeAt);
    });
    lifecycle.start();
    // Closing the window ends the session first (no sync run left in flight), then the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &lifecycle, &host::SessionLifecycle::quit);

    QObject::connect(&guard, &host::SingleInstance::activationRequested, &window,
                     [&window](const QString&, const QString& activationToken) {
                         window.bringToFront(activationToken);
                         qInfo("[penlet] a second start brought the window to the front%s",
                               activationToken.isEmpty() ? "" : " with an activation token");
                     });
    QObject::connect(&window, &ui::MainWindow::reloadRequested, &window, [&] {
        // After the menu's own event: flush, tear down and build the interface again, where the
        // user was.
        QTimer::singleShot(0, &lifecycle, [&] {
            if (ui::AppInterface* interface = lifecycle.interface())
                resumeAt = interface->router().location();
            lifecycle.reload();
        });
    });

    // Asked to quit by the desktop (session end, SIGTERM, SIGINT): the same way out as closing
    // the window, so the open entry's waiting edit is written first.
    host::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &host::QuitSignals::quitRequested, &app, [&](int signal) {
        qInfo("[penlet] quitting on signal %d", signal);
        if (ui::AppInterface* interface = lifecycle.interface())
            interface->flush();
        lifecycle.quit();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&](QSessionManager&) {
        if (ui::AppInterface* interface = lifecycle.interface())
            interface->flush();
    });

    // Inert unless PENLET_BENCH_EXIT_AFTER is set (bench/startup/run.sh).
    const auto probe = host::StartupProbe::fromEnvironment(window, launch.databaseDir);
    window.show();
    const int status = QApplication::exec();
    // The loop ended some other way than through the lifecycle (the start-up probe): end the
    // session the same awaited way before leaving.
    if (lifecycle.session()) {
        lifecycle.quit();
        if (lifecycle.ending())
            QApplication::exec();
    }
    if (status != 0)
        std::fprintf(stderr, "%s: exit status %d\n", qPrintable(host::startupFailures::runFailure), status);
    return status;
}
