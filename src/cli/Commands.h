#pragma once

#include <QCoroTask>
#include <QStringList>

namespace penlet::cli {

class CliSession;

// Exit codes scripts can rely on.
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_FAILURE_ = 1,    // the operation failed; the reason is on standard error
    EXIT_USAGE = 2,       // unknown command or bad arguments
    EXIT_SIGNED_OUT = 3,  // the command needs a signed-in account
    EXIT_LOCKED = 4,      // the command needs the master key
    EXIT_OFFLINE = 5,     // the server could not be reached
};

struct Command
{
    QString name;
    QString synopsis;
    QString help;
    QCoro::Task<int> (*run)(CliSession& session, const QStringList& args);
};

const QList<Command>& commands();
// The command groups, one file each.
QList<Command> entryCommands();
QList<Command> tagCommands();
QList<Command> syncCommands();
QList<Command> searchCommands();
QList<Command> transferCommands();

} // namespace penlet::cli
