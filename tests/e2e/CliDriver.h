#pragma once

// penlet-cli as a script drives it: the real process, every command through its arguments,
// standard input and exit code.
#include "support/ServerProcess.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace penlet::e2e {

inline const QByteArray PASSPHRASE = "Correct-Horse-Battery-9";

struct CliRun
{
    int code = -1;
    QString out;
    QString err;
};

class Cli
{
public:
    explicit Cli(const penlet::test::ServerProcess& server) : m_server(server) {}

    // Starts a command; `answer` is asked for each further line of standard input, given all the
    // output so far, and answers an empty value while it still waits for a prompt.
    CliRun run(const QStringList& args, const QByteArray& input = {},
               const std::function<QByteArray(const QString& out)>& answer = {})
    {
        QProcess process;
        if (wrapper.isEmpty())
            process.start(QStringLiteral(PENLET_CLI_BINARY), globalArgs() + args);
        else
            process.start(wrapper.first(), wrapper.mid(1) + QStringList{QStringLiteral(PENLET_CLI_BINARY)} +
                                               globalArgs() + args);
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
        process.waitForFinished(60000); // false as well when it had already finished
        EXPECT_EQ(process.state(), QProcess::NotRunning) << args.join(u' ').toStdString();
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
    // A program every command runs under, with its arguments (e.g. faketime).
    QStringList wrapper;

    QStringList globalArgs() const
    {
        return {QStringLiteral("--data-dir"),    dir.path(),
                QStringLiteral("--backend-url"), QStringLiteral("http://127.0.0.1:%1").arg(m_server.port()),
                QStringLiteral("--backend-key"), QString::fromStdString(m_server.key())};
    }

private:
    const penlet::test::ServerProcess& m_server;
};

inline QStringList idsOf(const QJsonArray& rows)
{
    QStringList ids;
    for (const QJsonValue& row : rows)
        ids << row.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

inline QJsonObject rowOf(const QJsonArray& rows, const QString& id)
{
    for (const QJsonValue& row : rows) {
        if (row.toObject().value(QStringLiteral("id")).toString() == id)
            return row.toObject();
    }
    return {};
}

// Signs in with the code from the server's outbox and sets up (first device) or enters the key.
inline void signInAndUnlock(Cli& cli, const penlet::test::ServerProcess& server, const std::string& email,
                            bool firstDevice)
{
    // A second device must wait for its own code: the outbox still holds the first device's.
    const std::string earlier = server.latestCode(email);
    const CliRun signIn =
        cli.run({QStringLiteral("signin"), QString::fromStdString(email)}, {}, [&](const QString&) {
            const std::string code = server.latestCode(email);
            return code.empty() || code == earlier ? QByteArray() : QByteArray::fromStdString(code + "\n");
        });
    ASSERT_EQ(signIn.code, 0) << signIn.err.toStdString();
    if (!firstDevice) {
        const CliRun unlock = cli.run({QStringLiteral("unlock")}, PASSPHRASE + '\n');
        ASSERT_EQ(unlock.code, 0) << unlock.err.toStdString();
        return;
    }
    // First-time set-up: the recovery phrase is printed once and has to be given back.
    const QString marker = QStringLiteral("every device:\n");
    const CliRun unlock =
        cli.run({QStringLiteral("unlock")}, PASSPHRASE + '\n' + PASSPHRASE + '\n', [&](const QString& out) {
            const qsizetype at = out.indexOf(marker);
            const qsizetype end = at < 0 ? -1 : out.indexOf(u'\n', at + marker.size());
            return end < 0
                       ? QByteArray()
                       : QByteArray(out.mid(at + marker.size(), end - at - marker.size()).toUtf8() + '\n');
        });
    ASSERT_EQ(unlock.code, 0) << unlock.err.toStdString();
}

} // namespace penlet::e2e
