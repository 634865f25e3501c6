// Transfer commands: import an archive, export everything as one.
#include "cli/CliIo.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "core/bridge/Connection.h"
#include "core/common/Async.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/transfer/EntrySerializer.h"
#include "core/transfer/Exporter.h"
#include "core/transfer/ImportPreparation.h"
#include "core/transfer/ImportRunner.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace penlet::cli {

namespace {

using namespace transfer;

// Ctrl+C during an import stops it after the entry being written; what was written stays.
std::atomic<bool> importCancelled{false};
// A signal handler may only touch lock-free atomics, so the build fails if this flag is not one.
static_assert(std::atomic<bool>::is_always_lock_free); // set from a signal handler

// Installed only while an import runs. It only sets the flag, which runImport receives through
// ImportOptions and checks between entries.
extern "C" void cancelImport(int)
{
    importCancelled = true;
}

// plural(1, "note", "notes") gives "1 note"; 0 and 2 take the plural form, as in "0 notes".
QString plural(int count, const QString& one, const QString& many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

// With 5 imported, cancelled, and 2 skipped for one reason, this gives "Imported 5 notes before
// cancel\nSkipped 2\n• 2 " followed by that reason's label. The per-reason lines appear only when
// something was skipped.
QString resultText(const ImportResult& r)
{
    QString text = QStringLiteral("Imported ") +
                   plural(r.imported, QStringLiteral("note"), QStringLiteral("notes")) +
                   (r.cancelled ? QStringLiteral(" before cancel") : QString());
    if (r.skipped > 0) {
        text += QStringLiteral("\nSkipped ") + QString::number(r.skipped);
        for (const SkipCount& s : r.skipsByReason)
            text += QStringLiteral("\n• ") + QString::number(s.count) + u' ' + skipReasonLabel(s.reason);
    }
    return text;
}

// Emits one compact JSON line. Reasons use skipReasonName rather than the human label, so scripts
// get stable names.
QString resultJson(const ImportResult& r)
{
    QJsonArray skips;
    for (const SkipCount& s : r.skipsByReason)
        skips.append(QJsonObject{{QStringLiteral("reason"), skipReasonName(s.reason)},
                                 {QStringLiteral("count"), s.count}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("imported"), r.imported},
                                                       {QStringLiteral("skipped"), r.skipped},
                                                       {QStringLiteral("total"), r.total},
                                                       {QStringLiteral("cancelled"), r.cancelled},
                                                       {QStringLiteral("skipsByReason"), skips}})
                                 .toJson(QJsonDocument::Compact));
}

// The steps run in a fixed order: arguments are checked first, then the lock, then the whole file
// is read into memory and prepared on the session pool. Only when preparation found supported
// files is the database opened and the import run under the Ctrl+C handler. The summary goes to
// standard output.
QCoro::Task<int> importArchive(CliSession& session, const QStringList& args)
{
    const QString usage =
        QStringLiteral("usage: penlet-cli import FILE.zip [--daily journal|notes] [--json]");
    const ParsedArgs parsed = parseArgs(args, {QStringLiteral("--daily")}, {QStringLiteral("--json")});
    if (parsed.error || parsed.positionals.size() != 1)
        co_return fail(parsed.error.value_or(usage), EXIT_USAGE);
    // When "--daily" is absent the value is "journal"; any value other than journal or notes is a
    // usage error.
    const QString daily = parsed.value(QStringLiteral("--daily")).value_or(QStringLiteral("journal"));
    if (daily != u"journal" && daily != u"notes")
        co_return fail(QStringLiteral("--daily is journal or notes"), EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;

    QFile file(parsed.positionals.first());
    if (!file.open(QIODevice::ReadOnly))
        co_return fail(QStringLiteral("Cannot open ") + file.fileName() + QStringLiteral(": ") +
                       file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();

    PreparedImport prepared;
    try {
        QThreadPool* pool = &session.pool;
        // The lambda holds its own copy of the bytes and gets the pool too, so preparation can
        // spread its work there. Any Error it throws is reported as an unreadable archive.
        auto preparing = runOnPool(*pool, [bytes, pool] { return prepareImport(bytes, pool); });
        prepared = co_await preparing;
    } catch (const Error& e) {
        co_return fail(QStringLiteral("We couldn't read that .zip. Make sure it's a standard archive. (") +
                       e.message() + u')');
    }
    // A total of zero fails before the database is opened, so an archive with nothing usable
    // changes nothing.
    if (prepared.total == 0)
        co_return fail(
            QStringLiteral("No supported files found. Penlet imports .md, .markdown, .txt, .html, .json "
                           "(DayOne / Standard Notes), and .enex."));

    const crypto::SharedKey key = sessionKey(session);
    const DailyChoice choice = daily == u"notes" ? DailyChoice::Notes : DailyChoice::Journal;
    ImportResult result;
    try {
        auto opening = openDatabase(session);
        const bridge::DatabaseHandle db = co_await opening;
        // Progress is written from the database thread, while this one only waits.
        importCancelled = false;
        std::signal(SIGINT, cancelImport);
        QThreadPool* pool = &session.pool;
        // prepared is captured by reference; this frame awaits the job below before leaving, so
        // prepared outlives it.
        auto running = db.job([&prepared, key, choice, pool](bridge::Connection& c) {
            return runImport(c, systemClock(), prepared,
                             ImportOptions{key->view(), choice, &importCancelled,
                                           [](int done, int total) {
                                               // The leading carriage return rewrites the same
                                               // terminal line each time, as in "Importing… 3 of
                                               // 10".
                                               std::fprintf(stderr, "\rImporting… %d of %d", done, total);
                                               std::fflush(stderr);
                                           },
                                           pool});
        });
        result = co_await running;
        // The default handler is restored once the job has finished, so a later Ctrl+C ends the
        // process as usual.
        std::signal(SIGINT, SIG_DFL);
    } catch (const Error& e) {
        // The Error path restores the default handler as well, before reporting the failure.
        std::signal(SIGINT, SIG_DFL);
        co_return fail(e.message());
    }
    // This newline ends the carriage-return progress line before the summary is printed; it is
    // left out when nothing was imported.
    if (result.imported > 0)
        std::fputs("\n", stderr);
    // Progress goes to standard error and the result to standard output, so "--json" output can be
    // piped without the progress text mixed in.
    out() << (parsed.has(QStringLiteral("--json")) ? resultJson(result) : resultText(result)) << Qt::endl;
    co_return EXIT_OK;
}

// Accepts no flags and at most one positional, the target path.
QCoro::Task<int> exportArchive(CliSession& session, const QStringList& args)
{
    const ParsedArgs parsed = parseArgs(args, {}, {});
    if (parsed.error || parsed.positionals.size() > 1)
        co_return fail(parsed.error.value_or(QStringLiteral("usage: penlet-cli export [FILE.zip]")),
                       EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    // One timestamp is used both for the default file name, by its local date, and for the export
    // itself.
    const QDateTime now = systemClock().now();
    const QString path = parsed.positionals.value(0, defaultExportName(now.toLocalTime().date()));
    const crypto::SharedKey key = sessionKey(session);
    ExportArchive archive;
    try {
        auto opening = openDatabase(session);
        const bridge::DatabaseHandle db = co_await opening;
        QThreadPool& pool = session.pool;
        auto exporting = db.job(
            [key, now, &pool](bridge::Connection& c) { return exportEntries(c, key->view(), now, pool); });
        archive = co_await exporting;
    } catch (const Error& e) {
        co_return fail(QStringLiteral("Failed to export entries. (") + e.message() + u')');
    }
    // Entries that could not be decrypted only produce a warning; the export still goes ahead
    // without them.
    if (archive.undecryptable > 0)
        err() << archive.undecryptable << " entries could not be decrypted and are not in the archive."
              << Qt::endl;
    // An export with no entries fails before any file is created.
    if (archive.manifest.count == 0)
        co_return fail(QStringLiteral("There are no entries to export."));
    // QSaveFile writes to a temporary file and replaces the target only on commit. A write count
    // that differs from the archive size also counts as failure, so a failed export leaves any
    // existing file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive.bytes) != archive.bytes.size() ||
        !file.commit())
        co_return fail(QStringLiteral("Failed to export entries. (") + file.errorString() + u')');
    out() << "Exported " << archive.manifest.count << " entries to " << QDir::toNativeSeparators(path)
          << Qt::endl;
    co_return EXIT_OK;
}

} // namespace

// Each row gives the command name, the synopsis, the help text and the handler; only the help's
// first line reaches the global command list.
QList<Command> transferCommands()
{
    return {
        {QStringLiteral("import"), QStringLiteral("import FILE.zip [--daily journal|notes] [--json]"),
         QStringLiteral(
             "Imports a .zip: a Penlet export, or Markdown/text files (Notion, Obsidian, any folder),\n"
             "HTML pages, Evernote .enex, Day One or Standard Notes JSON. Folders become tags; files\n"
             "named like 2024-01-15.md become journal entries of that day (--daily notes keeps them as\n"
             "notes). Progress on standard error; Ctrl+C stops after the entry being written and keeps\n"
             "what was imported."),
         &importArchive},
        {QStringLiteral("export"), QStringLiteral("export [FILE.zip]"),
         QStringLiteral(
             "Writes every entry not in the trash, decrypted, as Markdown files with front matter and a\n"
             "manifest into FILE.zip (default penlet-export-YYYY-MM-DD.zip in the current folder)."),
         &exportArchive},
    };
}

} // namespace penlet::cli
