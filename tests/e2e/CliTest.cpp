// penlet-cli as a script drives it: the real process against a real penlet-server and a private
// Secret Service, every command through its arguments, standard input and exit code.
#include "CliDriver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace penlet {
namespace {

using namespace e2e;

TEST(CliTest, EntriesAndTagsThroughTheCommandLine)
{
    penlet::test::ServerProcess server;
    Cli cli(server);
    const std::string email = "script@example.org";

    EXPECT_EQ(cli.run({QStringLiteral("list")}).code, 3); // not signed in yet
    signInAndUnlock(cli, server, email, true);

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

    // Search reads the bodies through the app's index: every word, typos allowed.
    const CliRun searched = cli.run({QStringLiteral("search"), QStringLiteral("shoping"), QStringLiteral("hom"),
                                     QStringLiteral("--json")});
    ASSERT_EQ(searched.code, 0) << searched.err.toStdString();
    EXPECT_EQ(idsOf(QJsonDocument::fromJson(searched.out.toUtf8()).array()), QStringList{id});
    EXPECT_EQ(cli.run({QStringLiteral("search"), QStringLiteral("milk")}).out, QString());

    // Pin, trash and restore.
    ASSERT_EQ(cli.run({QStringLiteral("pin"), id}).code, 0);
    EXPECT_EQ(idsOf(cli.list({QStringLiteral("--pinned")})), QStringList{id});
    ASSERT_EQ(cli.run({QStringLiteral("trash"), id}).code, 0);
    EXPECT_FALSE(idsOf(cli.list({})).contains(id));
    EXPECT_EQ(cli.run({QStringLiteral("search"), QStringLiteral("eggs")}).out, QString());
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

TEST(CliTest, SyncConflictsAndResolutionBetweenTwoDevices)
{
    penlet::test::ServerProcess server({"--resend-interval", "0"});
    Cli a(server);
    Cli b(server);
    const std::string email = "two@example.org";
    signInAndUnlock(a, server, email, true);
    signInAndUnlock(b, server, email, false);
    const auto sync = [](Cli& cli) {
        const CliRun r = cli.run({QStringLiteral("sync"), QStringLiteral("--json")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    };
    const auto count = [](const QJsonObject& r, const char* name) { return r.value(QLatin1String(name)).toInt(); };

    const QString id = a.run({QStringLiteral("create"), QStringLiteral("note")}, "# Plan\nbase\n").out.trimmed();
    EXPECT_GE(count(sync(a), "pushed"), 1); // with the welcome note
    EXPECT_GE(count(sync(b), "pulled"), 1);
    EXPECT_EQ(b.run({QStringLiteral("show"), id}).out, QStringLiteral("# Plan\nbase\n"));

    // Both change it before syncing: the second to sync ends in conflict.
    ASSERT_EQ(a.run({QStringLiteral("replace"), id}, "# Plan\nfrom A\n").code, 0);
    ASSERT_EQ(b.run({QStringLiteral("replace"), id}, "# Plan\nfrom B\n").code, 0);
    sync(a);
    EXPECT_EQ(count(sync(b), "conflicts"), 1);
    const QJsonArray listed =
        QJsonDocument::fromJson(b.run({QStringLiteral("conflicts"), QStringLiteral("--json")}).out.toUtf8()).array();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().toObject().value(QStringLiteral("id")).toString(), id);
    EXPECT_EQ(listed.first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Plan"));

    // Usage and state errors have their own exit codes.
    EXPECT_EQ(b.run({QStringLiteral("resolve"), id}).code, 2);
    EXPECT_EQ(b.run({QStringLiteral("resolve"), id, QStringLiteral("--keep-mine"), QStringLiteral("--use-remote")}).code, 2);
    EXPECT_EQ(b.run({QStringLiteral("resolve"), QStringLiteral("no-such-id"), QStringLiteral("--keep-mine")}).code, 1);

    // The merged text is pushed at once and reaches A at its next sync.
    const CliRun resolved = b.run({QStringLiteral("resolve"), id, QStringLiteral("--merged")}, "# Plan\nfrom A\nfrom B\n");
    ASSERT_EQ(resolved.code, 0) << resolved.err.toStdString();
    EXPECT_EQ(resolved.out.trimmed(), QStringLiteral("Saved merged version."));
    EXPECT_EQ(b.run({QStringLiteral("conflicts")}).out, QString());
    EXPECT_EQ(b.run({QStringLiteral("resolve"), id, QStringLiteral("--keep-mine")}).code, 1); // no longer in conflict
    EXPECT_EQ(count(sync(a), "pulled"), 1);
    EXPECT_EQ(a.run({QStringLiteral("show"), id}).out, QStringLiteral("# Plan\nfrom A\nfrom B\n"));

    // Watch runs until told to stop, syncing at once.
    QProcess watch;
    watch.start(QStringLiteral(PENLET_CLI_BINARY), a.globalArgs() + QStringList{QStringLiteral("watch")});
    ASSERT_TRUE(watch.waitForStarted(10000));
    QString watched;
    QElapsedTimer waited;
    waited.start();
    while (!watched.contains(QStringLiteral("sync: pushed")) && waited.elapsed() < 20000) {
        watch.waitForReadyRead(200);
        watched += QString::fromUtf8(watch.readAllStandardOutput());
    }
    EXPECT_TRUE(watched.contains(QStringLiteral("sync: pushed 0, pulled 0, conflicts 0"))) << watched.toStdString();
    watch.terminate(); // SIGTERM
    ASSERT_TRUE(watch.waitForFinished(20000));
    EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(watch.readAllStandardOutput()).contains(QStringLiteral("Stopped.")));

    // With the server gone, sync says so with its own exit code.
    server.stop();
    EXPECT_EQ(a.run({QStringLiteral("sync")}).code, 5);
}

TEST(CliTest, ExportThenImportOnAnotherDevice)
{
    penlet::test::ServerProcess server({"--resend-interval", "0"});
    Cli a(server);
    Cli b(server);
    // The archive is plain text: it moves between accounts as well as between devices.
    signInAndUnlock(a, server, "backup@example.org", true);
    signInAndUnlock(b, server, "restore@example.org", true);

    ASSERT_EQ(a.run({QStringLiteral("create"), QStringLiteral("note"), QStringLiteral("--tag"), QStringLiteral("errands")},
                    "# Plan\nsteps\n")
                  .code,
              0);
    ASSERT_EQ(a.run({QStringLiteral("create"), QStringLiteral("journal"), QStringLiteral("--date"),
                     QStringLiteral("2024-05-14")},
                    "# Tuesday\nwalk\n")
                  .code,
              0);
    const QString archive = a.dir.filePath(QStringLiteral("backup.zip"));
    const CliRun exported = a.run({QStringLiteral("export"), archive});
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    const auto count = static_cast<int>(a.list({}).size()); // with the welcome note when there is one
    EXPECT_TRUE(exported.out.startsWith(QStringLiteral("Exported %1 entries").arg(count))) << exported.out.toStdString();

    const CliRun imported = b.run({QStringLiteral("import"), archive, QStringLiteral("--json")});
    ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(imported.out.toUtf8()).object();
    EXPECT_EQ(result.value(QStringLiteral("imported")).toInt(), count);
    const QJsonArray skips{QJsonObject{{QStringLiteral("reason"), QStringLiteral("manifest_skipped")},
                                       {QStringLiteral("count"), 1}}};
    EXPECT_EQ(result.value(QStringLiteral("skipsByReason")).toArray(), skips);
    EXPECT_TRUE(imported.err.contains(QStringLiteral("%1 of %1").arg(count))) << imported.err.toStdString();
    const QJsonArray journal = b.list({QStringLiteral("--type"), QStringLiteral("journal")});
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal.first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Tuesday"));
    EXPECT_EQ(b.list({QStringLiteral("--tag"), QStringLiteral("errands")}).size(), 1);

    // Not an archive: the import's own message, exit 1.
    const QString junk = b.dir.filePath(QStringLiteral("junk.zip"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip at all");
    file.close();
    const CliRun refused = b.run({QStringLiteral("import"), junk});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("We couldn't read that .zip."))) << refused.err.toStdString();
}

// Processes sharing one data folder share one stored session: whichever refreshes an expiring
// token, the others go on with the new one instead of being refused and signed out, and the
// entries written meanwhile stay.
TEST(CliTest, ConcurrentProcessesShareOneSessionThroughTokenExpiry)
{
    // Access tokens of 15 s: every request refreshes first (90 s ahead of expiry), and a session
    // refused by mistake ends within the run. No grace for a refresh token used twice: the clients
    // must never use one again (the server's reuse window only hides near misses).
    penlet::test::ServerProcess server({"--resend-interval", "0", "--jwt-lifetime", "15", "--token-rate-limit",
                                        "100000", "--refresh-reuse-interval", "0"});
    Cli cli(server);
    signInAndUnlock(cli, server, "shared@example.org", true);

    QProcess watch;
    watch.start(QStringLiteral(PENLET_CLI_BINARY), cli.globalArgs() + QStringList{QStringLiteral("watch")});
    ASSERT_TRUE(watch.waitForStarted(10000));

    // Nine workers, each running create, sync and status in turn, for long enough that the token
    // is rotated several times.
    constexpr int WORKERS = 9;
    const QList<QStringList> steps{{QStringLiteral("create"), QStringLiteral("note")},
                                   {QStringLiteral("sync")},
                                   {QStringLiteral("status"), QStringLiteral("--json")}};
    struct Worker
    {
        std::unique_ptr<QProcess> process;
        int step = 0;
    };
    std::vector<Worker> workers(WORKERS);
    QStringList created;
    QStringList failures;
    int signedOut = 0;
    const auto launch = [&](int i) {
        Worker& w = workers[static_cast<size_t>(i)];
        w.process = std::make_unique<QProcess>();
        const QStringList& args = steps[w.step % steps.size()];
        w.process->start(QStringLiteral(PENLET_CLI_BINARY), cli.globalArgs() + args);
        if (args.first() == u"create")
            w.process->write(QStringLiteral("# Worker %1 step %2\n").arg(i).arg(w.step).toUtf8());
        w.process->closeWriteChannel();
    };
    for (int i = 0; i < WORKERS; ++i)
        launch(i);
    QElapsedTimer running;
    running.start();
    int active = WORKERS;
    while (active > 0) {
        QTest::qWait(20);
        for (int i = 0; i < WORKERS; ++i) {
            Worker& w = workers[static_cast<size_t>(i)];
            if (!w.process || w.process->state() != QProcess::NotRunning)
                continue;
            const QString err = QString::fromUtf8(w.process->readAllStandardError());
            const QString out = QString::fromUtf8(w.process->readAllStandardOutput());
            const QStringList& args = steps[w.step % steps.size()];
            if (w.process->exitCode() == 3 || err.contains(QStringLiteral("Not signed in"))
                || out.contains(QStringLiteral("\"signedIn\":false")))
                ++signedOut;
            else if (w.process->exitStatus() != QProcess::NormalExit || w.process->exitCode() != 0)
                failures << args.join(u' ') + QStringLiteral(": ") + err.trimmed();
            else if (args.first() == u"create")
                created << out.trimmed();
            ++w.step;
            if (running.elapsed() < 30000) {
                launch(i);
            } else {
                w.process.reset();
                --active;
            }
        }
    }
    EXPECT_EQ(signedOut, 0);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_GE(created.size(), WORKERS);

    // Everything written is still here and reaches the server.
    const CliRun status = cli.run({QStringLiteral("status"), QStringLiteral("--json")});
    EXPECT_TRUE(status.out.contains(QStringLiteral("\"signedIn\":true"))) << status.out.toStdString();
    ASSERT_EQ(cli.run({QStringLiteral("sync")}).code, 0);
    const QStringList listed = idsOf(cli.list({}));
    for (const QString& id : std::as_const(created))
        EXPECT_TRUE(listed.contains(id)) << id.toStdString();

    // The watch beside them kept its session too, and stops cleanly.
    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(20000));
    const QString watched = QString::fromUtf8(watch.readAllStandardOutput());
    EXPECT_EQ(watch.exitCode(), 0) << QString::fromUtf8(watch.readAllStandardError()).toStdString();
    EXPECT_TRUE(watched.contains(QStringLiteral("Stopped."))) << watched.toStdString();

    Cli other(server);
    signInAndUnlock(other, server, "shared@example.org", false);
    ASSERT_EQ(other.run({QStringLiteral("sync")}).code, 0);
    const QStringList pulled = idsOf(other.list({}));
    for (const QString& id : std::as_const(created))
        EXPECT_TRUE(pulled.contains(id)) << id.toStdString();
}

} // namespace
} // namespace penlet
