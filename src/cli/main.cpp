// penlet-cli: Penlet without a window. Same data folder, key store, backend and rules as the app.
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "core/common/AppIdentity.h"
#include "core/common/Error.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <optional>

using namespace penlet;

namespace {

// Commands come from cli::commands() in table order. Each name is padded to 12 columns but not
// cut, and only the first line of its help is shown; for example "tags" gives "  tags
// Prints the tags…".
QString usage()
{
    QString text = QStringLiteral(
        "usage: penlet-cli [--data-dir DIR] [--backend-url URL] [--backend-key KEY] COMMAND [ARGS] [--help]\n\n"
        "Commands (penlet-cli COMMAND --help for its arguments):\n");
    for (const cli::Command& c : cli::commands())
        text += QStringLiteral("  ") + c.name.leftJustified(12) + c.help.section(u'\n', 0, 0) + u'\n';
    text += QStringLiteral(
        "\nSecrets (codes, passphrases, recovery phrases) are read from standard input only.\n"
        "Exit codes: 0 ok, 1 failed, 2 usage, 3 not signed in, 4 locked, 5 server unreachable.\n"
        "Environment: PENLET_DATA_DIR, PENLET_BACKEND_URL, PENLET_BACKEND_KEY.\n");
    return text;
}

// Global options are consumed first, then the command name is looked up. "--help" is handled, the
// launch configuration is resolved, and the session's auth start is awaited before the command
// runs. The exit code is written through the reference rather than returned.
QCoro::Task<void> run(QStringList args, int& exitCode)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    shell::LaunchOptions options;
    // Global options come before the command.
    while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        if (option == u"--help") {
            out << usage();
            exitCode = cli::EXIT_OK;
            co_return;
        }
        // Each known option gets a pointer to the field it fills; any other "--" word gets nullptr
        // and is rejected below.
        QString* target = option == u"--data-dir"      ? &options.dataDir
                          : option == u"--backend-url" ? &options.backendUrl
                          : option == u"--backend-key" ? &options.backendKey
                                                       : nullptr;
        // A known option given as the last argument, such as a trailing "--data-dir", has no value
        // and is reported as incomplete.
        if (!target || args.isEmpty()) {
            err << "penlet-cli: unknown or incomplete option " << option << "\n" << usage();
            exitCode = cli::EXIT_USAGE;
            co_return;
        }
        *target = args.takeFirst();
    }
    if (args.isEmpty()) {
        err << usage();
        exitCode = cli::EXIT_USAGE;
        co_return;
    }
    const QString name = args.takeFirst();
    const cli::Command* command = nullptr;
    for (const cli::Command& c : cli::commands()) {
        if (c.name == name)
            command = &c;
    }
    if (!command) {
        err << "penlet-cli: unknown command " << name << "\n" << usage();
        exitCode = cli::EXIT_USAGE;
        co_return;
    }
    // "--help" anywhere among the command's arguments wins, and it is handled before the launch
    // configuration is resolved, so help still prints when the data folder or backend settings are
    // invalid.
    if (args.contains(QStringLiteral("--help"))) {
        out << "usage: penlet-cli " << command->synopsis << "\n\n" << command->help << "\n";
        exitCode = cli::EXIT_OK;
        co_return;
    }
    std::optional<shell::LaunchConfig> config;
    try {
        // A configuration that cannot be resolved is a usage error (exit 2), not a general
        // failure.
        config = shell::resolveLaunchConfig(options);
    } catch (const Error& e) {
        err << "penlet-cli: " << e.message() << "\n";
        exitCode = cli::EXIT_USAGE;
        co_return;
    }
    cli::CliSession session(*config);
    auto starting = session.auth.start();
    co_await starting;
    auto running = command->run(session, args);
    exitCode = co_await running;
    // Work still queued on the session pool is waited for before the session goes out of scope.
    session.pool.waitForDone();
}

} // namespace

// exitCode starts as a failure and is only changed by the coroutine. The zero-delay timer starts
// the work once the event loop runs. The coroutine gets its own copy of the arguments, and its
// code reference points at exitCode, which lives until exec() returns.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(identity::productName());
    QCoreApplication::setApplicationVersion(identity::version());
    int exitCode = cli::EXIT_FAILURE_;
    QStringList args = QCoreApplication::arguments().mid(1);
    QTimer::singleShot(0, &app, [&] {
        [](QStringList a, int& code) -> QCoro::Task<void> {
            try {
                auto running = run(std::move(a), code);
                co_await running;
            } catch (const std::exception& e) {
                QTextStream(stderr) << "penlet-cli: " << e.what() << "\n";
                code = cli::EXIT_FAILURE_;
            }
            QCoreApplication::exit(code);
        }(args, exitCode);
    });
    return app.exec();
}
