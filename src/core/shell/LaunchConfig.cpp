/*
 * Works out where a run keeps its data and which backend it talks to, from command-line options,
 * environment variables, a backend.json file and defaults. resolveLaunchFolders settles the
 * folders first, and resolveLaunchConfig builds on its result, because backend.json is looked up
 * inside the resolved database folder. Each value comes from the first source that has a non-empty
 * one.
 */
#include "core/shell/LaunchConfig.h"

#include "core/common/AppIdentity.h"
#include "core/common/Error.h"
#include "core/sync/NetworkPolicy.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace penlet::shell {

namespace {

const QString DATA_DIR_OPTION = QStringLiteral("data-dir");
const QString BACKEND_URL_OPTION = QStringLiteral("backend-url");
const QString BACKEND_KEY_OPTION = QStringLiteral("backend-key");

// An empty string counts as not given, so an empty option or variable falls through to the next
// source.
QString firstOf(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : a;
}

QString perUserFolder(QStandardPaths::StandardLocation location)
{
    return QDir(QStandardPaths::writableLocation(location)).filePath(identity::identifier());
}

} // namespace

void addLaunchOptions(QCommandLineParser& parser)
{
    parser.addOption({DATA_DIR_OPTION, QStringLiteral("Keep the database and preferences in DIR."), QStringLiteral("DIR")});
    parser.addOption({BACKEND_URL_OPTION, QStringLiteral("The backend's project address."), QStringLiteral("URL")});
    parser.addOption({BACKEND_KEY_OPTION, QStringLiteral("The backend's publishable client key."), QStringLiteral("KEY")});
}

LaunchOptions launchOptionsFrom(const QCommandLineParser& parser)
{
    return {parser.value(DATA_DIR_OPTION), parser.value(BACKEND_URL_OPTION), parser.value(BACKEND_KEY_OPTION)};
}

LaunchConfig resolveLaunchFolders(const LaunchOptions& options, const QProcessEnvironment& environment)
{
    LaunchConfig config;
    const QString dataDir = firstOf(options.dataDir, environment.value(QStringLiteral("PENLET_DATA_DIR")));
    // A given data folder holds both the database and preferences.json. Without one, the database
    // goes under the config location and the preferences under the data location, each in a
    // subfolder named by identity::identifier().
    if (!dataDir.isEmpty()) {
        const QString absolute = QDir(dataDir).absolutePath();
        config.databaseDir = absolute;
        config.preferencesFile = QDir(absolute).filePath(QStringLiteral("preferences.json"));
    } else {
        config.databaseDir = perUserFolder(QStandardPaths::GenericConfigLocation);
        config.preferencesFile =
            QDir(perUserFolder(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("preferences.json"));
    }
    return config;
}

LaunchConfig resolveLaunchConfig(const LaunchOptions& options, const QProcessEnvironment& environment)
{
    LaunchConfig config = resolveLaunchFolders(options, environment);
    QString url = firstOf(options.backendUrl, environment.value(QStringLiteral("PENLET_BACKEND_URL")));
    QString key = firstOf(options.backendKey, environment.value(QStringLiteral("PENLET_BACKEND_KEY")));
    // backend.json is only opened while a value is still missing. A missing file is not an error,
    // but an unreadable or non-object file throws. Its fields only fill what is still empty: for
    // example, a URL from --backend-url and a key from the file.
    if (url.isEmpty() || key.isEmpty()) {
        QFile file(QDir(config.databaseDir).filePath(QStringLiteral("backend.json")));
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                throw Error(QStringLiteral("Cannot read %1").arg(file.fileName()));
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
            if (!doc.isObject())
                throw Error(QStringLiteral("%1 is not a JSON object").arg(file.fileName()));
            url = firstOf(url, doc.object().value(QStringLiteral("url")).toString());
            key = firstOf(key, doc.object().value(QStringLiteral("key")).toString());
        }
    }
    // The default address is set before the policy check, so it is checked like a given one; the
    // key may stay empty.
    config.backendUrl = QUrl(firstOf(url, QLatin1String(DEFAULT_BACKEND_URL)));
    config.backendKey = key;
    sync::NetworkPolicy::checkBackendUrl(config.backendUrl);
    return config;
}

} // namespace penlet::shell
