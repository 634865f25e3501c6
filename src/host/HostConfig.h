#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace penlet::host {

// The signed-update checker's configuration. Deployment configuration: carried, never started.
struct UpdateConfig
{
    QUrl endpoint;     // https, path ending "/latest/latest.json", no variables
    QString publicKey; // Base64 of the two-line minisign public-key file; empty when not configured

    // The endpoint is well formed and, when a key is present, it decodes to a minisign key file.
    bool isWellFormed() const;
};

// What the host fixes before the window exists.
struct HostConfig
{
    QString dataDir;
    UpdateConfig update;
};

namespace startupFailures {
inline const QString threadFailure = QStringLiteral("unable to create thread with 8MiB stack");
inline const QString contextFailure = QStringLiteral("generated application context failed during creation");
inline constexpr int contextFailureExitCode = 101;
inline const QString runFailure = QStringLiteral("error while running Penlet desktop");
} // namespace startupFailures

UpdateConfig buildUpdateConfig();

// Builds the record on a helper thread with an 8 MiB stack while the caller waits, as the start-up
// order prescribes. Throws penlet::Error with one of the start-up failure texts.
HostConfig buildHostConfig(const QString& dataDir);

} // namespace penlet::host
