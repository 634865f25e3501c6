/*
 * Makes a unique temporary folder per test, throwing when creation fails, and picks the folder
 * where screenshots are saved.
 */
#include "support/TempDir.h"

#include <QDir>

#include <stdexcept>

namespace penlet::test {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/penlet-test-XXXXXX"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString artifactPath(const QString& fileName)
{
    QString dir = qEnvironmentVariable("PENLET_TEST_ARTIFACTS");
    // An unset or empty variable falls back to a fixed folder under the system temporary path;
    // mkpath creates it either way.
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/penlet-test-artifacts");
    QDir().mkpath(dir);
    return dir + u'/' + fileName;
}

} // namespace penlet::test
