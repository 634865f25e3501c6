// Sync commands: sync, watch, conflicts, resolve.
#include "cli/CliIo.h"
#include "cli/CliJob.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/common/Timers.h"
#include "core/editing/ConflictFollowUp.h"
#include "core/entries/EntryTitles.h"
#include "core/session/AppStoreForwarding.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/SyncBookkeeping.h"
#include "core/store/TagIndex.h"
#include "core/store/TagText.h"
#include "core/sync/BackendError.h"
#include "core/sync/ConflictResolution.h"
#include "core/sync/SyncController.h"
#include "core/sync/SyncEngine.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace penlet::cli {

namespace {

// The context captures session by reference and asks it for the auth session and the key when the
// engine calls, so the engine must not outlive session.
std::unique_ptr<sync::SyncEngine> makeEngine(CliSession& session)
{
    return std::make_unique<sync::SyncEngine>(sync::SyncEngineContext{
        session.localDb,
        session.backend.rest(),
        [&session] { return session.backend.auth().getSession(); },
        [&session] { return sessionKey(session); },
        session.clock,
    });
}

// One full sync with the follow-up the application does after a pull (tags of changed entries
// re-indexed). A failure is "penlet-cli: message", exit 5 when offline, else 1.
QCoro::Task<int> syncOnce(CliSession& session, sync::FullSyncResult& result)
{
    const auto engine = makeEngine(session);
    try {
        auto syncing = engine->fullSync();
        // result is filled as soon as the sync returns, so if the follow-up fails the caller still
        // holds the counts, though the code returned is not EXIT_OK.
        result = co_await syncing;
        // The tags are re-indexed only when something was pulled: the database is opened and
        // indexDirtyEntryTags runs with the key inside a job.
        if (result.pulled > 0) {
            const crypto::SharedKey key = sessionKey(session);
            auto opening = openDatabase(session);
            const bridge::DatabaseHandle db = co_await opening;
            auto indexing = db.job(
                [key](bridge::Connection& c) { return store::indexDirtyEntryTags(c, crypto::keyView(key)); });
            co_await indexing;
        }
    } catch (const sync::BackendFailure& e) {
        // BackendFailure is caught first for its readable() text, but the network test looks at
        // its raw message.
        co_return fail(e.readable(), sync::isNetworkError(e.message()) ? EXIT_OFFLINE : EXIT_FAILURE_);
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // Any other std::exception, Error included, uses what() both as the printed message and as
        // the text tested for a network failure.
        co_return fail(message, sync::isNetworkError(message) ? EXIT_OFFLINE : EXIT_FAILURE_);
    }
    co_return EXIT_OK;
}

QString resultText(const sync::FullSyncResult& r, bool json)
{
    if (json)
        return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("pushed"), r.pushed},
                                                           {QStringLiteral("pulled"), r.pulled},
                                                           {QStringLiteral("conflicts"), r.conflictCount}})
                                     .toJson(QJsonDocument::Compact));
    // With 2 pushed, 0 pulled and 1 conflict this gives "pushed 2, pulled 0, conflicts 1"; the
    // JSON form carries the same three counts.
    return QStringLiteral("pushed %1, pulled %2, conflicts %3")
        .arg(r.pushed)
        .arg(r.pulled)
        .arg(r.conflictCount);
}

QCoro::Task<int> syncCommand(CliSession& session, const QStringList& args)
{
    const ParsedArgs parsed = parseArgs(args, {}, {QStringLiteral("--json")});
    if (parsed.error || !parsed.positionals.isEmpty())
        co_return fail(parsed.error.value_or(QStringLiteral("usage: penlet-cli sync [--json]")), EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    sync::FullSyncResult result;
    auto running = syncOnce(session, result);
    const int code = co_await running;
    // The counts are printed only on success; syncOnce has already reported any failure.
    if (code == EXIT_OK)
        out() << resultText(result, parsed.has(QStringLiteral("--json"))) << Qt::endl;
    co_return code;
}

// SIGINT and SIGTERM end `watch` through a socket pair, so that the handler does nothing but
// write one byte (all it may safely do) and the event loop does the rest.
int g_stopWrite = -1;

void onStopSignal(int)
{
    const char byte = 1;
    // write() is among the calls POSIX allows inside a signal handler. Its result is ignored
    // because the handler has no way to report a failure.
    [[maybe_unused]] const auto written = ::write(g_stopWrite, &byte, 1);
}

QCoro::Task<int> watch(CliSession& session, const QStringList& args)
{
    const ParsedArgs parsed = parseArgs(args, {}, {});
    if (parsed.error || !parsed.positionals.isEmpty())
        co_return fail(parsed.error.value_or(QStringLiteral("usage: penlet-cli watch")), EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    int fds[2];
    // SOCK_CLOEXEC keeps both ends out of child processes. The read end is watched by the notifier
    // below, and the write end is published for the handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        co_return fail(QStringLiteral("Could not set up signal handling"));
    g_stopWrite = fds[1];
    QSocketNotifier stopNotifier(fds[0], QSocketNotifier::Read);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The handlers are in place before the controller is made, so an interrupt during start-up
    // arrives as a byte on the socket and does not end the process.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // A watch runs for hours: keep the session's token fresh for the feed and the tables.
    session.backend.auth().setAutoRefreshIntervalMs(30 * 1000);
    const auto engine = makeEngine(session);
    // The controller is owned here and destroyed when watch returns. The connections below use it
    // as their context, so they are removed along with it.
    const std::unique_ptr<sync::SyncController> owned = penlet::session::makeSyncController(
        *engine, session.app, session.localDb, systemTimers(), &session.backend.realtime());
    sync::SyncController& controller = *owned;
    QObject::connect(&controller, &sync::SyncController::runFinished, &controller,
                     [&](bool ok, const sync::FullSyncResult& r) {
                         // On failure the retry delay is shown in whole seconds, truncated: 4500
                         // ms prints as "4 s".
                         if (ok)
                             out() << "sync: " << resultText(r, false) << Qt::endl;
                         else
                             out() << "sync: " << session.app.syncStatus() << ", retrying in "
                                   << controller.pendingRetryDelayMs() / 1000 << " s" << Qt::endl;
                     });
    QObject::connect(&controller, &sync::SyncController::realtimePulled, &controller,
                     [](int pulled) { out() << "realtime: pulled " << pulled << Qt::endl; });
    auto opening = session.app.initDb(session.localDb);
    co_await opening;
    // A database error ends the command before the waiting message is printed.
    if (session.app.dbError())
        co_return fail(*session.app.dbError());
    err() << "Watching for changes; stop with Ctrl+C." << Qt::endl;

    // Suspends until the handler's first byte arrives; only that first activation is awaited, and
    // the byte is never read.
    co_await qCoro(&stopNotifier, &QSocketNotifier::activated);
    // Requests in flight are cancelled, and the run or realtime pull that made them is awaited:
    // nothing it started may outlive the session.
    controller.shutDown();
    // Order matters: controller.shutDown cancels the requests in flight, the session closes, and
    // only then does shutDownAndWait wait for the run or pull that made them.
    auto closing = session.shutDown();
    co_await closing;
    auto stopping = controller.shutDownAndWait();
    co_await stopping;
    // The default dispositions come back before the sockets close, so a later signal ends the
    // process rather than calling the handler on a closed descriptor.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    ::close(fds[0]);
    ::close(fds[1]);
    // -1 marks that no watch holds the socket pair.
    g_stopWrite = -1;
    out() << "Stopped." << Qt::endl;
    co_return EXIT_OK;
}

QCoro::Task<int> conflicts(CliSession& session, const QStringList& args)
{
    const ParsedArgs parsed = parseArgs(args, {}, {QStringLiteral("--json")});
    if (parsed.error || !parsed.positionals.isEmpty())
        co_return fail(parsed.error.value_or(QStringLiteral("usage: penlet-cli conflicts [--json]")),
                       EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    const bool json = parsed.has(QStringLiteral("--json"));
    const crypto::SharedKey key = sessionKey(session);
    // Both forms are built for each row and only one is returned. A missing remote stamp and an
    // unreadable body each leave an empty column.
    auto running = runStoreJob(session, [json, key](bridge::Connection& c) {
        QJsonArray array;
        QString text;
        for (const store::EntryRecord& e : store::getConflictEntries(c)) {
            QString title;
            try {
                title = entries::extractNoteTitle(store::readEntryContent(e, key->view()));
            } catch (const Error&) {
                // Unreadable: listed untitled.
            }
            const QString remoteAt = e.conflictRemoteUpdatedAt.value_or(QString());
            array.append(QJsonObject{{QStringLiteral("id"), e.id},
                                     {QStringLiteral("type"), e.entryType},
                                     {QStringLiteral("title"), title},
                                     {QStringLiteral("updated_at"), e.updatedAt},
                                     {QStringLiteral("remote_updated_at"), remoteAt}});
            text +=
                e.id + u'\t' + e.entryType + u'\t' + e.updatedAt + u'\t' + remoteAt + u'\t' + title + u'\n';
        }
        return json ? QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)) : text;
    });
    const int code = co_await running;
    co_return code;
}

QCoro::Task<int> resolve(CliSession& session, const QStringList& args)
{
    const QString usage =
        QStringLiteral("usage: penlet-cli resolve ID --keep-mine | --use-remote | --merged");
    const QStringList choices{QStringLiteral("--keep-mine"), QStringLiteral("--use-remote"),
                              QStringLiteral("--merged")};
    const ParsedArgs parsed = parseArgs(args, {}, choices);
    // Exactly one of the three choices must be given; none, or two at once, fail with the usage
    // line.
    if (parsed.error || parsed.positionals.size() != 1 || parsed.flags.size() != 1)
        co_return fail(parsed.error.value_or(usage), EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    const QString id = parsed.positionals.first();
    const QString choice = *parsed.flags.begin();
    // The merged text is read only once the arguments and the lock are known to be fine.
    const QString merged = choice == u"--merged" ? readAll() : QString();
    const crypto::SharedKey key = sessionKey(session);
    // The chain falls to Merged last, which the flag check above leaves as the only remaining
    // choice.
    const sync::Resolution resolution = choice == u"--keep-mine"    ? sync::Resolution::KeepMine
                                        : choice == u"--use-remote" ? sync::Resolution::UseRemote
                                                                    : sync::Resolution::Merged;
    auto running = runStoreJob(session, [id, resolution, merged, key](bridge::Connection& c) {
        // The checks run inside the job. An unknown id, a syncStatus other than "conflict", or a
        // false return from resolveConflict each throw an Error with its own message.
        const auto row = store::getEntryById(c, id);
        if (!row)
            throw Error(QStringLiteral("No entry with id ") + id);
        if (row->syncStatus != u"conflict")
            throw Error(QStringLiteral("Entry ") + id + QStringLiteral(" is not in conflict"));
        if (!sync::resolveConflict(c, systemClock(), id, resolution, merged, key->view()))
            throw Error(QStringLiteral("The remote version of entry ") + id +
                        QStringLiteral(" is incomplete"));
        // The message for the chosen resolution is the job's result text.
        return sync::resolutionMessage(resolution);
    });
    const int code = co_await running;
    if (code != EXIT_OK)
        co_return code;
    // Sent at once, as the conflict screen does; offline it waits for the next sync.
    sync::FullSyncResult result;
    std::optional<QCoro::Task<int>> sending;
    // Any sync that followUpResolution triggers starts syncOnce into sending; a second trigger
    // would replace the first task through emplace.
    session.openEntries.setSyncTrigger(
        [&session, &result, &sending] { sending.emplace(syncOnce(session, result)); });
    auto following = editing::followUpResolution(session.localDb, session.app, session.openEntries);
    co_await following;
    // The trigger is cleared before result and sending leave scope, since it captures both by
    // reference.
    session.openEntries.setSyncTrigger({});
    int synced = EXIT_OK;
    // The sync is awaited only if one was triggered. A failure there does not change the exit
    // code: the resolution is already saved locally, so only a notice goes to standard error.
    if (sending)
        synced = co_await *sending;
    if (synced != EXIT_OK)
        err() << "The resolution is saved and will be sent at the next sync." << Qt::endl;
    co_return EXIT_OK;
}

} // namespace

QList<Command> syncCommands()
{
    // Each row is name, synopsis, help and handler, returned in the order shown.
    return {
        {QStringLiteral("sync"), QStringLiteral("sync [--json]"),
         QStringLiteral(
             "Syncs once with the server and prints what moved.\n"
             "Prints the entries pushed and pulled and those in conflict (--json: {pushed, pulled,\n"
             "conflicts}). Exit 5 when the server cannot be reached."),
         &syncCommand},
        {QStringLiteral("watch"), QStringLiteral("watch"),
         QStringLiteral(
             "Keeps syncing until interrupted (SIGINT or SIGTERM).\n"
             "Syncs at once, every 30 s, after failures with a growing delay, and whenever another\n"
             "device writes (realtime). One line per event."),
         &watch},
        {QStringLiteral("conflicts"), QStringLiteral("conflicts [--json]"),
         QStringLiteral(
             "Lists the entries in conflict, newest first: id, type, local and remote stamps, title."),
         &conflicts},
        {QStringLiteral("resolve"), QStringLiteral("resolve ID --keep-mine | --use-remote | --merged"),
         QStringLiteral(
             "Resolves a conflict with this device's text, the remote one or a merge.\n"
             "--keep-mine keeps this device's text, --use-remote takes the remote one, --merged saves\n"
             "the text read from standard input; then it syncs so the other devices get it."),
         &resolve},
    };
}

} // namespace penlet::cli
