#pragma once

#include <QString>
#include <QTemporaryDir>

namespace penlet::test {

// A throw-away folder for one test, removed when the test ends.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Where UI tests save screenshots for people to look at.
QString artifactPath(const QString& fileName);

} // namespace penlet::test
