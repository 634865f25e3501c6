// crash_typist: types into one entry through the editor's real pipeline (the timed save, no
// window) until it is killed. The crash campaign SIGKILLs it at a random moment and checks that
// every save it reported is on disk, whole.
//
//   crash_typist --data-dir DIR --backend-url URL --backend-key KEY ENTRY_ID
//
// Keys come in bursts of five, 40 ms apart; after a burst it waits for the 500 ms save and prints
// "saved N" once the body holding lines 0..N-1 is stored. Each key appends the line "line K\n"
// after what the entry held, so the stored body is always the header plus a run of whole lines.
#include "core/common/Timers.h"
#include "core/editing/EntryPipeline.h"
#include "core/session/AppSession.h"
#include "core/shell/LaunchConfig.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace penlet;

namespace {

constexpr int kBurst = 5;
constexpr int kKeyGapMs = 40;

int countLines(const QString& body)
{
    return static_cast<int>(body.count(QStringLiteral("\nline ")));
}

QCoro::Task<int> type(session::AppSession& session, QString id)
{
    QTextStream out(stdout);
    auto starting = session.auth.start();
    co_await starting;
    if (!session.app.isAuthenticated() || !session.app.hasMasterKey()) {
        QTextStream(stderr) << "crash_typist: not signed in and unlocked\n";
        co_return 3;
    }
    auto opening = session.app.initDb(session.localDb);
    co_await opening;
    editing::EntryPipeline pipeline(editing::EntryPipelineContext{session.localDb, session.app,
                                                                  session.openEntries, session.entryChanges,
                                                                  session.clock, systemTimers()});
    pipeline.open(id);
    while (pipeline.loading()) {
        auto changed = qCoro(&pipeline, &editing::EntryPipeline::stateChanged);
        co_await changed;
    }
    if (pipeline.error() || !pipeline.entry()) {
        QTextStream(stderr) << "crash_typist: cannot open " << id << "\n";
        co_return 1;
    }
    QString text = pipeline.content();
    int next = countLines(text);
    out << "opened " << next << Qt::endl;
    for (;;) {
        for (int k = 0; k < kBurst; ++k) {
            text += QStringLiteral("line %1\n").arg(next++);
            pipeline.updateContent(text);
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(kKeyGapMs));
            co_await pause;
        }
        // The timed save fires 500 ms after the last key; then the write is awaited.
        while (pipeline.isPending()) {
            auto changed = qCoro(&pipeline, &editing::EntryPipeline::stateChanged);
            co_await changed;
        }
        auto settling = pipeline.writesSettled();
        co_await settling;
        if (pipeline.error()) {
            QTextStream(stderr) << "crash_typist: " << *pipeline.error() << "\n";
            co_return 1;
        }
        out << "saved " << next << Qt::endl;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    shell::LaunchOptions options;
    while (args.size() > 2 && args.first().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == u"--data-dir")
            options.dataDir = value;
        else if (option == u"--backend-url")
            options.backendUrl = value;
        else if (option == u"--backend-key")
            options.backendKey = value;
    }
    if (args.size() != 1) {
        QTextStream(stderr)
            << "usage: crash_typist --data-dir DIR --backend-url URL --backend-key KEY ENTRY_ID\n";
        return 2;
    }
    session::AppSession session(shell::resolveLaunchConfig(options));
    int code = 1;
    QTimer::singleShot(0, &app, [&] {
        [](session::AppSession& s, QString id, int& result) -> QCoro::Task<void> {
            auto typing = type(s, std::move(id));
            result = co_await typing;
            QCoreApplication::exit(result);
        }(session, args.first(), code);
    });
    return app.exec();
}
