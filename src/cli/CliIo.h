#pragma once

#include "core/crypto/SharedKey.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace penlet::bridge {
class DatabaseHandle;
}

namespace penlet::cli {

class CliSession;

QTextStream& out();
QTextStream& err();

// One line of standard input without its line break; null at end of input. Secrets are only
// ever read this way, never from arguments or the environment.
QString readLine();
// The rest of standard input, exactly as given (entry bodies).
QString readAll();

// Prints "penlet-cli: message" on standard error and answers the exit code.
int fail(const QString& message, int code = 1);

bool wantsJson(const QStringList& args);

// A command's arguments split into options and positionals. Options taking a value are listed in
// `valued`, flags in `flags`; anything else starting with "--" is a usage error.
struct ParsedArgs
{
    QHash<QString, QString> values;
    QSet<QString> flags;
    QStringList positionals;
    std::optional<QString> error;

    bool has(const QString& flag) const { return flags.contains(flag); }
    std::optional<QString> value(const QString& option) const;
};
ParsedArgs parseArgs(const QStringList& args, const QStringList& valued, const QStringList& flags);

// The exit code when the command cannot run (3 not signed in, 4 locked), else nothing.
std::optional<int> requireUnlocked(CliSession& session);
// The held master key, for store jobs to keep while they run (null while locked).
crypto::SharedKey sessionKey(CliSession& session);
QCoro::Task<bridge::DatabaseHandle> openDatabase(CliSession& session);

} // namespace penlet::cli
