#include "core/common/AppIdentity.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/session/AppSession.h"
#include "core/shell/LaunchConfig.h"
#include "host/HostConfig.h"
#include "host/QuitSignals.h"
#include "host/SessionLifecycle.h"
#include "host/SingleInstance.h"
#include "host/StartupProbe.h"
#include "ui/frame/AppInterface.h"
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

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    shell::addLaunchOptions(parser);
    parser.process(app);

    host::HostConfig config;
    shell::LaunchConfig launch;
    try {
        launch = shell::resolveLaunchConfig(shell::launchOptionsFrom(parser));
        config = host::buildHostConfig(launch.databaseDir);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return error.message().startsWith(host::startupFailures::threadFailure)
                   ? 1
                   : host::startupFailures::contextFailureExitCode;
    }

    // Before any window: a running copy for this user and data folder takes over.
    host::SingleInstance guard(config.dataDir);
    const QString message = host::SingleInstance::handOverMessage(QDir::currentPath(), QApplication::arguments());
    if (guard.start(message) == host::SingleInstance::Outcome::HandedOver)
        return 0;
    qInfo().noquote() << "[penlet] running for" << config.dataDir;

    ui::MainWindow window;
    // The session (preferences, database, backend, key store, auth state) and the interface over
    // it; a reload builds both again, so the database is reopened and migrations re-checked.
    host::SessionLifecycle lifecycle([&](std::unique_ptr<penlet::session::AppSession>& session,
                                         std::unique_ptr<ui::AppInterface>& interface) {
        session = std::make_unique<penlet::session::AppSession>(launch, systemClock());
        interface = std::make_unique<ui::AppInterface>(window, *session, systemClock());
    });
    lifecycle.start();
    // Closing the window ends the session first (no sync run left in flight), then the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &lifecycle, &host::SessionLifecycle::quit);

    QObject::connect(&guard, &host::SingleInstance::activationRequested, &window, [&window](const QString&) {
        window.bringToFront();
        qInfo("[penlet] a second start brought the window to the front");
    });
    QObject::connect(&window, &ui::MainWindow::reloadRequested, &window, [&] {
        // After the menu's own event: flush, tear down and build the interface again.
        QTimer::singleShot(0, &lifecycle, &host::SessionLifecycle::reload);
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
