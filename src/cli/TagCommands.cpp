// Tag commands: tags (the tree), rename-tag, delete-tag.
#include "cli/CliIo.h"
#include "cli/CliJob.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/store/TagIndex.h"
#include "core/store/TagRename.h"
#include "core/store/TagText.h"
#include "core/store/TagTree.h"

namespace penlet::cli {

namespace {

// Appends each node's name on its own line, indented two spaces per depth, and visits its children
// before the next sibling, so the result is a pre-order listing. For example, a root "work" with
// child "draft" adds "work\n  draft\n". An empty list adds nothing.
void printTree(const QList<store::TagNode>& nodes, int depth, QString& text)
{
    for (const store::TagNode& node : nodes) {
        text += QString(depth * 2, u' ') + node.name + u'\n';
        printTree(node.children, depth + 1, text);
    }
}

// Takes no arguments, so any argument at all is a usage error. The whole tree is built and
// formatted inside the store job, and the command's exit code is whatever that job yields.
QCoro::Task<int> tags(CliSession& session, const QStringList& args)
{
    if (!args.isEmpty())
        co_return fail(QStringLiteral("usage: penlet-cli tags"), EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    // The tag list is read, turned into a tree and rendered on the connection the job supplies,
    // starting at depth 0; the returned text is the job's result.
    auto running = runStoreJob(session, [](bridge::Connection& c) {
        QString text;
        printTree(store::buildTagTree(store::getAllTags(c)), 0, text);
        return text;
    });
    const int code = co_await running;
    co_return code;
}

// Only one leading '#' is removed, and the check comes before trimming. So "##a" becomes "#a", and
// " #a" keeps its hash and becomes "#a".
QString stripHash(const QString& text)
{
    return (text.startsWith(u'#') ? text.mid(1) : text).trimmed();
}

// Both tag changes rewrite bodies; no live entry carrying the tag is an error a script can see.
QString reportChange(const store::TagChangeResult& result, const QString& tag, const QString& done)
{
    // Zero affected entries throws rather than returning text, so the job ends as a failure
    // instead of printing a success line. Otherwise the count picks the ending: 1 gives "in 1
    // entry.", and 3 gives "in 3 entries.".
    if (result.affectedCount == 0)
        throw Error(QStringLiteral("No entry carries #") + tag);
    return done + QStringLiteral(" in %1 entr%2.")
                      .arg(result.affectedCount)
                      .arg(result.affectedCount == 1 ? QStringLiteral("y") : QStringLiteral("ies"));
}

// Exactly two positionals are needed, and neither may start with "--", so a flag can never be
// taken as a tag name. Both names lose one leading '#' before the store call.
QCoro::Task<int> renameTag(CliSession& session, const QStringList& args)
{
    if (args.size() != 2 || args.at(0).startsWith(QStringLiteral("--")) ||
        args.at(1).startsWith(QStringLiteral("--")))
        co_return fail(QStringLiteral("usage: penlet-cli rename-tag OLD NEW"), EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    const QString from = stripHash(args.at(0));
    const QString to = stripHash(args.at(1));
    // The lambda captures from, to and key by value, so it holds its own copies while the job
    // runs.
    const crypto::SharedKey key = sessionKey(session);
    auto running = runStoreJob(session, [=](bridge::Connection& c) {
        const store::TagChangeResult result = store::renameTag(c, systemClock(), from, to, key->view());
        return reportChange(result, from, QStringLiteral("Renamed #") + from + QStringLiteral(" to #") + to);
    });
    const int code = co_await running;
    co_return code;
}

QCoro::Task<int> deleteTag(CliSession& session, const QStringList& args)
{
    // No option takes a value; "--yes" is the only flag, and exactly one tag path is required. A
    // parser error is reported ahead of the generic usage line.
    const ParsedArgs parsed = parseArgs(args, {}, {QStringLiteral("--yes")});
    if (parsed.error || parsed.positionals.size() != 1)
        co_return fail(parsed.error.value_or(QStringLiteral("usage: penlet-cli delete-tag PATH --yes")),
                       EXIT_USAGE);
    // There is no prompt to answer, so the confirmation is an explicit flag.
    if (!parsed.has(QStringLiteral("--yes")))
        co_return fail(QStringLiteral("delete-tag removes the tag from every entry; add --yes to confirm"),
                       EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    const QString path = stripHash(parsed.positionals.first());
    const crypto::SharedKey key = sessionKey(session);
    auto running = runStoreJob(session, [=](bridge::Connection& c) {
        const store::TagChangeResult result = store::deleteTag(c, systemClock(), path, key->view());
        return reportChange(result, path, QStringLiteral("Removed #") + path);
    });
    const int code = co_await running;
    co_return code;
}

} // namespace

// Each row gives the command name, the synopsis shown in help, the help text whose first line also
// appears in the global usage, and the handler.
QList<Command> tagCommands()
{
    return {
        {QStringLiteral("tags"), QStringLiteral("tags"),
         QStringLiteral("Prints the tags of the live entries as a tree, two spaces per level."), &tags},
        {QStringLiteral("rename-tag"), QStringLiteral("rename-tag OLD NEW"),
         QStringLiteral("Renames a tag and its descendants in every live entry (#OLD/x becomes #NEW/x)."),
         &renameTag},
        {QStringLiteral("delete-tag"), QStringLiteral("delete-tag PATH --yes"),
         QStringLiteral(
             "Removes a tag from every live entry; its descendants move up one level. Needs --yes."),
         &deleteTag},
    };
}

} // namespace penlet::cli
