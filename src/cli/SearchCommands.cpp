// search: the app's full-text index, built over the local database for one query.
#include "cli/CliIo.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "core/common/Error.h"
#include "core/crypto/MasterKey.h"
#include "core/search/SearchService.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace penlet::cli {

namespace {

// Plain rows hold id, type, title and score with three decimals, so a score of 0.5 prints as
// "0.500". JSON keeps the score as a number.
QString formatResults(const QList<search::SearchResult>& results, bool json)
{
    QJsonArray array;
    QString text;
    for (const search::SearchResult& r : results) {
        if (json) {
            array.append(QJsonObject{{QStringLiteral("id"), r.id},
                                     {QStringLiteral("type"), r.entryType},
                                     {QStringLiteral("title"), r.title},
                                     {QStringLiteral("score"), r.score}});
        } else {
            text += r.id + u'\t' + r.entryType + u'\t' + r.title + u'\t' + QString::number(r.score, 'f', 3) +
                    u'\n';
        }
    }
    return json ? QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)) : text;
}

QCoro::Task<int> searchEntries(CliSession& session, const QStringList& args)
{
    const ParsedArgs parsed = parseArgs(args, {QStringLiteral("--limit")}, {QStringLiteral("--json")});
    // At least one word is required. The positionals are later joined with spaces, so `search red
    // fox` queries "red fox".
    if (parsed.error || parsed.positionals.isEmpty())
        co_return fail(
            parsed.error.value_or(QStringLiteral("usage: penlet-cli search QUERY [--limit N] [--json]")),
            EXIT_USAGE);
    int limit = search::DEFAULT_RESULT_LIMIT;
    if (const auto text = parsed.value(QStringLiteral("--limit"))) {
        bool ok = false;
        limit = text->toInt(&ok);
        // Unlike list, a limit of 0 is refused here.
        if (!ok || limit < 1)
            co_return fail(QStringLiteral("--limit needs a number of 1 or more"), EXIT_USAGE);
    }
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    try {
        // The index is built with the session key on every run and awaited before any query. An
        // Error from building is reported and ends the command.
        auto building = session.search.build(sessionKey(session));
        co_await building;
    } catch (const Error& e) {
        co_return fail(e.message());
    }
    const QString text = formatResults(session.search.query(parsed.positionals.join(u' '), limit),
                                       parsed.has(QStringLiteral("--json")));
    // An empty plain result prints nothing, while an empty JSON result is "[]". A newline is added
    // only when the text lacks one, as compact JSON does.
    if (!text.isEmpty())
        out() << text << (text.endsWith(u'\n') ? "" : "\n") << Qt::flush;
    co_return EXIT_OK;
}

} // namespace

QList<Command> searchCommands()
{
    return {
        {QStringLiteral("search"), QStringLiteral("search QUERY [--limit N] [--json]"),
         QStringLiteral(
             "Searches titles, tags and text of the live entries as the app's search does (every word,\n"
             "by prefix or with small typos), best first: one line each (id, type, title, score), or\n"
             "with --json an array of {id, type, title, score}. At most 30 results unless --limit."),
         &searchEntries},
    };
}

} // namespace penlet::cli
