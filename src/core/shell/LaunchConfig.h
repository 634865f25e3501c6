#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

class QCommandLineParser;

namespace penlet::shell {

// What the command line said; an empty field was not given.
struct LaunchOptions
{
    QString dataDir;
    QString backendUrl;
    QString backendKey;
};

// Where this run keeps its data and which backend it talks to.
struct LaunchConfig
{
    QString databaseDir;     // holds "penlet.db" and an optional "backend.json"
    QString preferencesFile; // the preference storage file
    QUrl backendUrl;
    QString backendKey;
};

inline constexpr auto DEFAULT_BACKEND_URL = "http://127.0.0.1:54321";

// Adds --data-dir, --backend-url and --backend-key to a parser, and reads them back.
void addLaunchOptions(QCommandLineParser& parser);
LaunchOptions launchOptionsFrom(const QCommandLineParser& parser);

// Resolves folders and backend, each from the first source that has it: the command line, then
// PENLET_DATA_DIR / PENLET_BACKEND_URL / PENLET_BACKEND_KEY, then "backend.json" ({"url", "key"})
// in the database folder, then the defaults (the per-user folders; a local server). Throws
// penlet::Error when the backend address breaks the network policy or backend.json is malformed.
LaunchConfig resolveLaunchConfig(const LaunchOptions& options,
                                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// The folders alone (never throws): enough to find a running copy before the backend is read.
LaunchConfig resolveLaunchFolders(const LaunchOptions& options,
                                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace penlet::shell
