#include "core/common/AppIdentity.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/shell/AppSession.h"
#include "core/shell/LaunchConfig.h"
#include "host/HostConfig.h"
#include "host/QuitSignals.h"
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
        host::StartupFailure::report(
            QStringLiteral("%1\nTry '%2 --help' for the options.").arg(parser.errorText(), QApplication::applicationName().toLower()));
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
    std::unique_ptr<shell::AppSession> session;
    std::unique_ptr<ui::AppInterface> interface;
    shell::Location resumeAt; // where a reload picks up: the location shown before it
    const auto start = [&] {
        session = std::make_unique<shell::AppSession>(launch, systemClock());
        interface = std::make_unique<ui::AppInterface>(window, *session, systemClock(), resumeAt);
    };
    start();

    QObject::connect(&guard, &host::SingleInstance::activationRequested, &window,
                     [&window](const QString&, const QString& activationToken) {
                         window.bringToFront(activationToken);
                         qInfo("[penlet] a second start brought the window to the front%s",
                               activationToken.isEmpty() ? "" : " with an activation token");
                     });
    QObject::connect(&window, &ui::MainWindow::reloadRequested, &window, [&] {
        // After the menu's own event: flush, tear down and build the interface again.
        QTimer::singleShot(0, &window, [&] {
            resumeAt = interface->router().location();
            interface.reset();
            session.reset();
            start();
        });
    });

    // Asked to quit by the desktop (session end, SIGTERM, SIGINT): the same way out as closing
    // the window, so the open entry's waiting edit is written first.
    host::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &host::QuitSignals::quitRequested, &app, [&](int signal) {
        qInfo("[penlet] quitting on signal %d", signal);
        if (interface)
            interface->flush();
        QApplication::quit();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&](QSessionManager&) {
        if (interface)
            interface->flush();
    });

    // Inert unless PENLET_BENCH_EXIT_AFTER is set (bench/startup/run.sh).
    const auto probe = host::StartupProbe::fromEnvironment(window, launch.databaseDir);
    window.show();
    const int status = QApplication::exec();
    interface.reset();
    session.reset();
    if (status != 0)
        std::fprintf(stderr, "%s: exit status %d\n", qPrintable(host::startupFailures::runFailure), status);
    return status;
}
