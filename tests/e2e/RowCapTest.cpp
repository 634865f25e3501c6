#include "core/store/EntryRepository.h"
#include "core/store/TagOrder.h"
#include "support/QtPrinters.h"
#include "SyncDevice.h"

#include <gtest/gtest.h>

namespace penlet {
namespace {

// A backend that answers at most 50 rows to any read, however many match, as a hosted project's
// max rows setting does; devices must still end up with every row.
class RowCapTest : public ::testing::Test
{
protected:
    static constexpr int CAP = 50;
    static void SetUpTestSuite()
    {
        server =
            new penlet::test::ServerProcess({"--resend-interval", "0", "--max-rows", std::to_string(CAP)});
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static inline penlet::test::ServerProcess* server = nullptr;

    // `count` notes written `stepMs` apart (0: all stamped at one instant), starting from `start`,
    // close enough to the server's time to go out with their own stamps.
    static QStringList write(Device& device, int count, qint64 stepMs, const QDateTime& start)
    {
        device.clock.set(start);
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            const QString text = QStringLiteral("note %1").arg(i);
            const QByteArray k = device.key;
            const Clock& c = device.clock;
            ids.append(device.onDb([&c, k, text](bridge::Connection& db) {
                const store::EntryRecord entry =
                    store::createEntry(db, c, std::nullopt, QStringLiteral("note"), k);
                store::updateEntryContent(db, c, entry.id, text, k);
                return entry.id;
            }));
            device.clock.advanceMs(stepMs);
        }
        return ids;
    }

    static int missing(Device& device, const QStringList& ids)
    {
        return static_cast<int>(
            std::count_if(ids.begin(), ids.end(), [&](const QString& id) { return !device.row(id); }));
    }
};

TEST_F(RowCapTest, HundredsOfNewRowsArriveInOneSync)
{
    Device a(*server, QStringLiteral("many@example.org"));
    Device b(*server, QStringLiteral("many@example.org"));
    const QStringList ids = write(a, 300, 100, QDateTime::currentDateTimeUtc().addSecs(-30));
    EXPECT_EQ(a.sync().pushed, 300);

    EXPECT_EQ(b.sync().pulled, 300);
    EXPECT_EQ(missing(b, ids), 0);
    EXPECT_EQ(b.text(ids.last()), QStringLiteral("note 299"));
    EXPECT_EQ(b.sync().pulled, 0);
}

TEST_F(RowCapTest, RowsStampedAtOneInstantPastTheCapAllArrive)
{
    // More rows share one stamp than one answer holds: a page boundary falls inside them.
    Device a(*server, QStringLiteral("instant@example.org"));
    Device b(*server, QStringLiteral("instant@example.org"));
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-20);
    QStringList ids = write(a, 20, 10, start);
    ids += write(a, 120, 0, start.addSecs(1));
    ids += write(a, 30, 10, start.addSecs(2));
    EXPECT_EQ(a.sync().pushed, 170);

    EXPECT_EQ(b.sync().pulled, 170);
    EXPECT_EQ(missing(b, ids), 0);
}

TEST_F(RowCapTest, ARowLandingDeepInTheOverlapIsFound)
{
    Device a(*server, QStringLiteral("overlap@example.org"));
    Device b(*server, QStringLiteral("overlap@example.org"));
    Device c(*server, QStringLiteral("overlap@example.org"));
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-40);
    const QStringList ids = write(a, 100, 100, start);
    // Written on C just before A's last rows, it reaches the backend only after B has pulled
    // past its stamp: more than a capped answer of rows lie between the pull's floor and it.
    const QStringList late = write(c, 1, 0, start.addMSecs(9000));
    a.sync();
    for (int i = 0; i < 3 && missing(b, ids) > 0; ++i)
        b.sync();
    ASSERT_EQ(missing(b, ids), 0);

    EXPECT_EQ(c.sync().pushed, 1);
    b.sync();
    EXPECT_EQ(missing(b, late), 0);
}

TEST_F(RowCapTest, ALongTagOrderArrivesWhole)
{
    // One order of many tags is stamped at one instant: every row shares updated_at and parent_path.
    Device a(*server, QStringLiteral("tags@example.org"));
    Device b(*server, QStringLiteral("tags@example.org"));
    QStringList names;
    for (int i = 0; i < 120; ++i)
        names.append(QStringLiteral("tag%1").arg(i, 3, 10, QLatin1Char('0')));
    const Clock& clock = a.clock;
    a.onDb([&clock, names](bridge::Connection& db) { store::setTagOrder(db, clock, QString(), names); });
    a.sync();

    b.sync();
    const store::TagOrderMap order = b.onDb([](bridge::Connection& db) { return store::getTagOrderMap(db); });
    EXPECT_EQ(order.value(QString()).join(u' '), names.join(u' '));
}

} // namespace
} // namespace penlet
