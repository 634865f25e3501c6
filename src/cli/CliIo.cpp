/*
 * Provides the command line's standard streams, argument parsing and session checks. Each stream
 * is a function-local static, created on first use and shared by every command. parseArgs walks
 * the arguments left to right and stops at the first usage error.
 */
#include "cli/CliIo.h"

#include "cli/CliSession.h"
#include "cli/Commands.h"

#include <QCoroFuture>

#include <cstdio>

namespace penlet::cli {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

namespace {
QTextStream& in()
{
    static QTextStream stream(stdin);
    return stream;
}
} // namespace

QString readLine()
{
    return in().readLine();
}

QString readAll()
{
    return in().readAll();
}

int fail(const QString& message, int code)
{
    err() << "penlet-cli: " << message << Qt::endl;
    return code;
}

bool wantsJson(const QStringList& args)
{
    return args.contains(QStringLiteral("--json"));
}

std::optional<QString> ParsedArgs::value(const QString& option) const
{
    const auto it = values.constFind(option);
    if (it == values.cend())
        return std::nullopt;
    return *it;
}

ParsedArgs parseArgs(const QStringList& args, const QStringList& valued, const QStringList& flags)
{
    ParsedArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Anything that does not start with "--", including "-x", is a positional.
        if (!arg.startsWith(QStringLiteral("--"))) {
            parsed.positionals << arg;
        } else if (valued.contains(arg)) {
            if (i + 1 >= args.size()) {
                parsed.error = arg + QStringLiteral(" needs a value");
                return parsed;
            }
            // The value is the next argument even when it starts with "--"; a repeated option
            // keeps its last value.
            parsed.values.insert(arg, args.at(++i));
        } else if (flags.contains(arg)) {
            parsed.flags.insert(arg);
        } else {
            // The first error returns at once, with whatever was parsed before it still filled in.
            parsed.error = QStringLiteral("unknown option ") + arg;
            return parsed;
        }
    }
    return parsed;
}

std::optional<int> requireUnlocked(CliSession& session)
{
    // The sign-in check comes first, so a signed-out device reports exit 3 whether or not a key is
    // held.
    if (!session.app.isAuthenticated())
        return fail(QStringLiteral("Not signed in. Run: penlet-cli signin EMAIL"), EXIT_SIGNED_OUT);
    if (!session.app.hasMasterKey())
        return fail(QStringLiteral("Locked. Run: penlet-cli unlock"), EXIT_LOCKED);
    return std::nullopt;
}

crypto::SharedKey sessionKey(CliSession& session)
{
    return session.app.sharedMasterKey();
}

QCoro::Task<bridge::DatabaseHandle> openDatabase(CliSession& session)
{
    auto opening = session.localDb.getDb();
    const bridge::DatabaseHandle db = co_await opening;
    co_return db;
}

} // namespace penlet::cli
