// penlet-cli as a script drives it: the real process against a real penlet-server and a private
// Secret Service, every command through its arguments, standard input and exit code.
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace penlet {
namespace {

const QByteArray PASSPHRASE = "Correct-Horse-Battery-9";

struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};

class Cli
{
public:
    explicit Cli(const penlet::test::ServerProcess& server)
        : m_server(server)
    {
    }

    // Starts a command; `answer` is asked for each further line of standard input, given all the
    // output so far, and answers an empty value while it still waits for a prompt.
    CliRun run(const QStringList& args, const QByteArray& input = {},
            const std::function<QByteArray(const QString& out)>& answer = {})
    {
        QProcess process;
        process.start(QStringLiteral(PENLET_CLI_BINARY), globalArgs() + args);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(input);
        QString out;
        QElapsedTimer timer;
        timer.start();
        if (answer) {
            QByteArray reply;
            while (reply.isEmpty() && timer.elapsed() < 60000 && process.state() == QProcess::Running) {
                process.waitForReadyRead(100);
                out += QString::fromUtf8(process.readAllStandardOutput());
                reply = answer(out);
            }
            process.write(reply);
        }
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
        out += QString::fromUtf8(process.readAllStandardOutput());
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, out,
                QString::fromUtf8(process.readAllStandardError())};
    }

    QJsonArray list(const QStringList& args)
    {
        const CliRun r = run(QStringList{QStringLiteral("list"), QStringLiteral("--json")} + args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).array();
    }

    penlet::test::TempDir dir;

private:
    QStringList globalArgs() const
    {
        return {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--backend-url"),
                QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()), QStringLiteral("--backend-key"),
                QString::fromStdString(m_server.key())};
    }

    const penlet::test::ServerProcess& m_server;
};

QStringList idsOf(const QJsonArray& rows)
{
    QStringList ids;
    for (const QJsonValue& row : rows)
        ids << row.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

QJsonObject rowOf(const QJsonArray& rows, const QString& id)
{
    for (const QJsonValue& row : rows) {
        if (row.toObject().value(QStringLiteral("id")).toString() == id)
            return row.toObject();
    }
    return {};
}

TEST(CliTest, EntriesAndTagsThroughTheCommandLine)
{
    penlet::test::ServerProcess server;
    Cli cli(server);
    const std::string email = "script@example.org";

    EXPECT_EQ(cli.run({QStringLiteral("list")}).code, 3); // not signed in yet
    const CliRun signIn = cli.run({QStringLiteral("signin"), QString::fromStdString(email)}, {}, [&](const QString&) {
        const std::string code = server.latestCode(email);
        return code.empty() ? QByteArray() : QByteArray::fromStdString(code + "\n");
    });
    ASSERT_EQ(signIn.code, 0) << signIn.err.toStdString();
    EXPECT_EQ(cli.run({QStringLiteral("list")}).code, 4); // signed in, still locked

    // First-time set-up: the recovery phrase is printed once and has to be given back.
    const QString marker = QStringLiteral("every device:\n");
    const CliRun unlock = cli.run({QStringLiteral("unlock")}, PASSPHRASE + '\n' + PASSPHRASE + '\n', [&](const QString& out) {
        const qsizetype at = out.indexOf(marker);
        const qsizetype end = at < 0 ? -1 : out.indexOf(u'\n', at + marker.size());
        return end < 0 ? QByteArray() : QByteArray(out.mid(at + marker.size(), end - at - marker.size()).toUtf8() + '\n');
    });
    ASSERT_EQ(unlock.code, 0) << unlock.err.toStdString();

    // Create with a tag; the list shows the title read from the body.
    const CliRun created = cli.run({QStringLiteral("create"), QStringLiteral("note"), QStringLiteral("--tag"),
                                 QStringLiteral("errands")},
                                "# Groceries\nmilk\n");
    ASSERT_EQ(created.code, 0) << created.err.toStdString();
    const QString id = created.out.trimmed();
    QJsonObject row = rowOf(cli.list({}), id);
    EXPECT_EQ(row.value(QStringLiteral("title")).toString(), QStringLiteral("Groceries"));
    EXPECT_EQ(row.value(QStringLiteral("type")).toString(), QStringLiteral("note"));
    EXPECT_FALSE(row.value(QStringLiteral("pinned")).toBool());
    EXPECT_EQ(cli.run({QStringLiteral("show"), id}).out, QStringLiteral("# Groceries\nmilk\n#errands\n"));
    EXPECT_EQ(idsOf(cli.list({QStringLiteral("--tag"), QStringLiteral("errands")})), QStringList{id});

    // Replace: new body, new tags.
    ASSERT_EQ(cli.run({QStringLiteral("replace"), id}, "# Shopping\neggs #errands/home\n").code, 0);
    EXPECT_EQ(cli.run({QStringLiteral("show"), id}).out, QStringLiteral("# Shopping\neggs #errands/home\n"));
    EXPECT_EQ(idsOf(cli.list({QStringLiteral("--tag"), QStringLiteral("errands/home")})), QStringList{id});

    // Pin, trash and restore.
    ASSERT_EQ(cli.run({QStringLiteral("pin"), id}).code, 0);
    EXPECT_EQ(idsOf(cli.list({QStringLiteral("--pinned")})), QStringList{id});
    ASSERT_EQ(cli.run({QStringLiteral("trash"), id}).code, 0);
    EXPECT_FALSE(idsOf(cli.list({})).contains(id));
    row = rowOf(cli.list({QStringLiteral("--trash")}), id);
    EXPECT_TRUE(row.value(QStringLiteral("deleted")).toBool());
    ASSERT_EQ(cli.run({QStringLiteral("restore"), id}).code, 0);
    EXPECT_EQ(idsOf(cli.list({QStringLiteral("--trash")})), QStringList{});
    EXPECT_EQ(idsOf(cli.list({QStringLiteral("--type"), QStringLiteral("note"), QStringLiteral("--limit"),
                              QStringLiteral("1")})),
              QStringList{id}); // pinned first

    // Rename a tag, then read the tree.
    const CliRun renamed = cli.run({QStringLiteral("rename-tag"), QStringLiteral("errands"), QStringLiteral("chores")});
    ASSERT_EQ(renamed.code, 0) << renamed.err.toStdString();
    EXPECT_EQ(cli.run({QStringLiteral("show"), id}).out, QStringLiteral("# Shopping\neggs #chores/home\n"));
    const QString tree = cli.run({QStringLiteral("tags")}).out;
    EXPECT_TRUE(tree.contains(QStringLiteral("chores\n  home\n"))) << tree.toStdString();
    EXPECT_FALSE(tree.contains(QStringLiteral("errands")));

    // Delete forever needs --yes; afterwards the id is unknown.
    EXPECT_EQ(cli.run({QStringLiteral("delete"), id}).code, 2);
    ASSERT_EQ(cli.run({QStringLiteral("delete"), id, QStringLiteral("--yes")}).code, 0);
    const CliRun gone = cli.run({QStringLiteral("show"), id});
    EXPECT_EQ(gone.code, 1);
    EXPECT_TRUE(gone.err.contains(QStringLiteral("No entry with id ") + id)) << gone.err.toStdString();
    EXPECT_EQ(cli.run({QStringLiteral("pin"), id}).code, 1);
}

} // namespace
} // namespace penlet
