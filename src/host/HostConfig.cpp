/*
 * Builds the host configuration on a helper thread with an 8 MiB stack, waits for it, and turns
 * any failure into a startup Error. The update endpoint and key must pass
 * UpdateConfig::isWellFormed.
 */
#include "host/HostConfig.h"

#include "core/common/Error.h"

#include <QDirIterator>
#include <QThread>

#include <exception>

namespace penlet::host {

bool UpdateConfig::isWellFormed() const
{
    // The endpoint must be an https URL with a host, a path ending in "/latest/latest.json" and no
    // "{" anywhere.
    if (!endpoint.isValid() || endpoint.scheme() != QLatin1String("https") || endpoint.host().isEmpty()
        || !endpoint.path().endsWith(QLatin1String("/latest/latest.json"))
        || endpoint.toString().contains(u'{'))
        return false;
    // An empty key is accepted; the checks below apply only to a key that is present.
    if (publicKey.isEmpty())
        return true;
    // The key text is Base64 of "untrusted comment: minisign public key <16 hex>\n<56 Base64>\n".
    const auto decoded = QByteArray::fromBase64Encoding(publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QList<QByteArray> lines = decoded.decoded.trimmed().split('\n');
    // The key must also be 152 characters long and decode to two lines: a comment line and a
    // 56-character second line.
    return publicKey.size() == 152 && lines.size() == 2 && lines[0].startsWith("untrusted comment:")
           && lines[1].trimmed().size() == 56;
}

UpdateConfig buildUpdateConfig()
{
    return UpdateConfig{QUrl(QStringLiteral(PENLET_UPDATE_ENDPOINT)), QStringLiteral(PENLET_UPDATE_PUBLIC_KEY)};
}

HostConfig buildHostConfig(const QString& dataDir)
{
    HostConfig config;
    std::exception_ptr failure;
    QThread* helper = QThread::create([&] {
        try {
            config.dataDir = dataDir;
            config.update = buildUpdateConfig();
            if (!config.update.isWellFormed())
                throw Error(QStringLiteral("update configuration is malformed"));
            // The bundled faces and icons must have been compiled in.
            if (!QDirIterator(QStringLiteral(":/fonts"), QDirIterator::Subdirectories).hasNext())
                throw Error(QStringLiteral("bundled fonts are missing"));
        } catch (...) {
            failure = std::current_exception();
        }
    });
    helper->setStackSize(8u * 1024u * 1024u);
    helper->start();
    // A thread that already ran to the end is finished rather than running, so only one that is
    // neither failed to start.
    if (!helper->isRunning() && !helper->isFinished()) {
        delete helper;
        throw Error(startupFailures::threadFailure);
    }
    helper->wait();
    delete helper;
    // Error and std::exception failures are rethrown with the context prefix; any other exception
    // type propagates as it was thrown.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error& error) {
            throw Error(startupFailures::contextFailure + QStringLiteral(": ") + error.message());
        } catch (const std::exception& error) {
            throw Error(startupFailures::contextFailure + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
    return config;
}

} // namespace penlet::host
