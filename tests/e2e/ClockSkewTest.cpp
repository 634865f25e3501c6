// Two devices of one account, one of them with its clock set wrong: penlet-cli runs under
// libfaketime (only the command-line processes; the server keeps the true time) against a real
// penlet-server. Entries and edits from each device reach the other, concurrent edits still end
// in a conflict, and a device ahead stays signed in without refreshing its token again and again.
#include "CliDriver.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QProcess>

#include <cstdlib>

#include <gtest/gtest.h>

namespace penlet {
namespace {

using namespace e2e;

struct Skew
{
    const char* name;
    const char* offset;    // faketime's relative form
    bool skewedSyncsFirst; // who pushes first when both edit one entry
};

class ClockSkewTest : public ::testing::TestWithParam<Skew>
{
};

QJsonObject sync(Cli& cli)
{
    const CliRun r = cli.run({QStringLiteral("sync"), QStringLiteral("--json")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

QString create(Cli& cli, const QByteArray& body)
{
    const CliRun r = cli.run({QStringLiteral("create"), QStringLiteral("note")}, body);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.out.trimmed();
}

void replace(Cli& cli, const QString& id, const QByteArray& body)
{
    const CliRun r = cli.run({QStringLiteral("replace"), id}, body);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

QString show(Cli& cli, const QString& id)
{
    return cli.run({QStringLiteral("show"), id}).out;
}

TEST_P(ClockSkewTest, EveryChangeArrivesAndConcurrentEditsStillConflict)
{
    const Skew skew = GetParam();
    penlet::test::ServerProcess server({"--resend-interval", "0"});
    Cli right(server);
    Cli skewed(server);
    // The multi-threaded library: penlet-cli runs a database thread beside its main one. Monotonic
    // clocks stay true (timers and timeouts), as a device whose wall clock is wrong has them.
    skewed.wrapper = {QStringLiteral("env"),
                      QStringLiteral("FAKETIME_NO_CACHE=1"),
                      QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC=1"),
                      QStringLiteral("faketime"),
                      QStringLiteral("-m"),
                      QStringLiteral("-f"),
                      QString::fromLatin1(skew.offset)};
    // The wrapper really moves the clock (else this test would prove nothing).
    QProcess date;
    date.start(skewed.wrapper.first(),
               skewed.wrapper.mid(1) + QStringList{QStringLiteral("date"), QStringLiteral("+%s")});
    ASSERT_TRUE(date.waitForFinished(10000));
    const qint64 seen = QString::fromLatin1(date.readAllStandardOutput()).trimmed().toLongLong();
    ASSERT_GT(std::llabs(seen - QDateTime::currentSecsSinceEpoch()), 1800) << skew.offset;

    // Addresses are kept in lower case; the outbox is searched by the stored form.
    const std::string email =
        QStringLiteral("clock-%1@example.org").arg(QLatin1String(skew.name)).toLower().toStdString();
    signInAndUnlock(right, server, email, true);
    signInAndUnlock(skewed, server, email, false);

    // New entries from each side.
    const QString fromRight = create(right, "# From the right clock\n");
    sync(right);
    const QString fromSkewed = create(skewed, "# From the skewed clock\n");
    sync(skewed);
    sync(right);
    EXPECT_EQ(show(right, fromSkewed), QStringLiteral("# From the skewed clock\n"));
    EXPECT_EQ(show(skewed, fromRight), QStringLiteral("# From the right clock\n"));

    // Edits of the other side's entry.
    replace(skewed, fromRight, "# From the right clock\nedited on the skewed one\n");
    sync(skewed);
    replace(right, fromSkewed, "# From the skewed clock\nedited on the right one\n");
    sync(right);
    sync(skewed);
    EXPECT_EQ(show(right, fromRight), QStringLiteral("# From the right clock\nedited on the skewed one\n"));
    EXPECT_EQ(show(skewed, fromSkewed), QStringLiteral("# From the skewed clock\nedited on the right one\n"));

    // Both change one entry before syncing: the second to push ends in a conflict, and the first
    // keeps its own text (nothing silently overwritten).
    replace(right, fromRight, "# From the right clock\nright again\n");
    replace(skewed, fromRight, "# From the right clock\nskewed again\n");
    Cli& first = skew.skewedSyncsFirst ? skewed : right;
    Cli& second = skew.skewedSyncsFirst ? right : skewed;
    const QString firstText = show(first, fromRight);
    EXPECT_EQ(sync(first).value(QStringLiteral("conflicts")).toInt(), 0);
    EXPECT_EQ(sync(second).value(QStringLiteral("conflicts")).toInt(), 1);
    sync(first);
    EXPECT_EQ(show(first, fromRight), firstText);

    // Still signed in, and without a refresh: the token's expiry is judged by the server's time.
    EXPECT_EQ(skewed.run({QStringLiteral("list")}).code, 0);
    const std::string log = server.output();
    std::size_t refreshes = 0;
    for (std::size_t at = log.find("/auth/v1/token "); at != std::string::npos;
         at = log.find("/auth/v1/token ", at + 1))
        ++refreshes;
    EXPECT_EQ(refreshes, 0u);
    EXPECT_EQ(log.find(" 429 "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Devices, ClockSkewTest,
                         ::testing::Values(Skew{"HourBehind", "-1h", true}, Skew{"DayBehind", "-1d", false},
                                           Skew{"HourAhead", "+1h", false}, Skew{"DayAhead", "+1d", true}),
                         [](const ::testing::TestParamInfo<Skew>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace penlet
