/*
 * Checks SharedLockFile on one path. A second holder waits until the first is destroyed, and a
 * waiting acquire gives up when its stop callback turns true. A lock file naming a process that
 * has exited is taken over at once.
 */
#include "core/common/SharedLockFile.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace penlet {
namespace {

using penlet::test::await;

// Two holders in turn; a lock left by a process that died; a wait that is told to stop.
TEST(SharedLockFile, TakesTurnsTakesOverADeadHoldersLockAndStopsWhenAsked)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("session.lock"));
    {
        auto first = std::make_unique<SharedLockFile>(path, 60000);
        ASSERT_TRUE(await(first->acquire(5000, {})));
        SharedLockFile second(path, 60000);
        QTimer::singleShot(100, [&] { first.reset(); });
        QElapsedTimer waited;
        waited.start();
        EXPECT_TRUE(await(second.acquire(5000, {})));
        // 90 rather than 100 leaves slack for timer imprecision.
        EXPECT_GE(waited.elapsed(), 90);
        EXPECT_TRUE(second.isHeld());

        SharedLockFile third(path, 60000);
        bool stop = false;
        QTimer::singleShot(100, [&] { stop = true; });
        EXPECT_FALSE(await(third.acquire(60000, [&] { return stop; })));
        EXPECT_FALSE(third.isHeld());
    }
    EXPECT_FALSE(QFile::exists(path)); // released on destruction

    // The child exits at once and is reaped, so its pid names no live process.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    QFile left(path);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    // The lock file holds the pid, application name and host name, one per line.
    left.write(QByteArray::number(gone) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n');
    left.close();
    SharedLockFile after(path, 60000);
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(await(after.acquire(5000, {})));
    // This is well under the 5000 ms limit: the dead holder's lock is taken, not waited out.
    EXPECT_LT(waited.elapsed(), 1000);
}

} // namespace
} // namespace penlet
