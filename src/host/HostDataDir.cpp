/*
 * Picks the data folder from the command line, then the environment, then the per-user default,
 * and always returns an absolute path; relative values are resolved against the current folder.
 */
#include "host/HostDataDir.h"

#include "core/common/AppIdentity.h"

#include <QDir>
#include <QStandardPaths>

namespace penlet::host {

QString resolveDataDir(const QStringList& arguments)
{
    const QString flag = QStringLiteral("--data-dir");
    // Index 0 is the program itself; a trailing "--data-dir" with no value after it matches
    // neither form, so the scan goes on.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == flag && i + 1 < arguments.size())
            return QDir(arguments.at(i + 1)).absolutePath();
        if (argument.startsWith(flag + u'='))
            return QDir(argument.mid(flag.size() + 1)).absolutePath();
    }
    const QString fromEnvironment = qEnvironmentVariable("PENLET_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + identity::identifier();
}

} // namespace penlet::host
