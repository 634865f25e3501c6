// Entry commands: create, list, show, replace, pin/unpin, trash/restore, delete.
#include "cli/CliIo.h"
#include "cli/CliJob.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/entries/EntryDates.h"
#include "core/entries/EntryTitles.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/store/TagIndex.h"
#include "core/store/TagText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <utility>

namespace penlet::cli {

namespace {

using store::EntryRecord;
using EntryWork = std::function<QString(bridge::Connection&, const QString& id)>;

EntryRecord requireEntry(bridge::Connection& c, const QString& id)
{
    auto entry = store::getEntryById(c, id);
    if (!entry)
        throw Error(QStringLiteral("No entry with id ") + id);
    return *entry;
}

// A new body is saved and its tags re-indexed together, as the editor's save does.
void saveBody(bridge::Connection& c, const QString& id, const QString& body, QByteArrayView key)
{
    store::saveEntryBody(c, systemClock(), id, body, key);
}

// The tag typed by the user, with or without its "#"; the reason when it is not a valid tag.
std::optional<QString> tagArgument(const QString& text, QString& tag)
{
    // Strips one leading "#" before trimming, so "#work " and "work" both give "work". tag is
    // written even when the name is then rejected, and callers use it only when std::nullopt comes
    // back.
    tag = (text.startsWith(u'#') ? text.mid(1) : text).trimmed();
    const store::TagNameCheck check = store::validateTagName(tag);
    if (!check.ok)
        return check.reason.value_or(QStringLiteral("Invalid tag name"));
    return std::nullopt;
}

// A command over one existing entry: `penlet-cli NAME ID`.
QCoro::Task<int> onEntry(CliSession& session, const QStringList& args, QString name, EntryWork work,
                         QStringList flags = {})
{
    // No value options are accepted here; flags lets a caller such as delete admit extra switches.
    // Exactly one positional, the id, is required, and the usage text is built from name, e.g.
    // "usage: penlet-cli pin ID".
    const ParsedArgs parsed = parseArgs(args, {}, flags);
    if (parsed.error || parsed.positionals.size() != 1)
        co_return fail(parsed.error.value_or(
                           QString(QStringLiteral("usage: penlet-cli ") + name + QStringLiteral(" ID"))),
                       EXIT_USAGE);
    // Arguments are checked before the lock, so a malformed call reports a usage error even when
    // the key is unavailable.
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    const QString id = parsed.positionals.first();
    // work is moved into the job's lambda. requireEntry runs first, so an unknown id raises its
    // Error before work touches anything, and work's returned string is the job's result.
    auto running = runStoreJob(session, [id, work = std::move(work)](bridge::Connection& c) {
        requireEntry(c, id);
        return work(c, id);
    });
    const int code = co_await running;
    co_return code;
}

QCoro::Task<int> create(CliSession& session, const QStringList& args)
{
    const QString usage =
        QStringLiteral("usage: penlet-cli create note|journal [--tag TAG] [--date YYYY-MM-DD]");
    const ParsedArgs parsed = parseArgs(args, {QStringLiteral("--tag"), QStringLiteral("--date")}, {});
    if (parsed.error || parsed.positionals.size() != 1)
        co_return fail(parsed.error.value_or(usage), EXIT_USAGE);
    const QString type = parsed.positionals.first();
    // The type must equal one of the two store constants exactly; anything else gets the usage
    // line rather than a specific reason.
    if (type != store::ENTRY_TYPE_NOTE && type != store::ENTRY_TYPE_JOURNAL)
        co_return fail(usage, EXIT_USAGE);
    QString tag;
    if (const auto text = parsed.value(QStringLiteral("--tag"))) {
        // --tag is validated before the lock is checked and before standard input is read.
        if (const auto reason = tagArgument(*text, tag))
            co_return fail(*reason, EXIT_USAGE);
    }
    // A journal entry belongs to a day: the given one (local midnight, as the calendar stores it) or now.
    std::optional<QString> date;
    if (const auto day = parsed.value(QStringLiteral("--date"))) {
        if (type != store::ENTRY_TYPE_JOURNAL)
            co_return fail(QStringLiteral("--date is only for journal entries"), EXIT_USAGE);
        // The pattern only enforces the four-two-two digit shape; parseEntryDate must also accept
        // the value, and a date rejected by either check fails with the same message.
        static const QRegularExpression dayPattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const auto midnight =
            dayPattern.match(*day).hasMatch() ? entries::parseEntryDate(*day) : std::nullopt;
        if (!midnight)
            co_return fail(QStringLiteral("Invalid date ") + *day + QStringLiteral("; use YYYY-MM-DD"),
                           EXIT_USAGE);
        // The parsed midnight is stored as an ISO timestamp. A note never gets a date, since date
        // stays empty for it.
        date = toIsoTimestamp(*midnight);
    } else if (type == store::ENTRY_TYPE_JOURNAL) {
        // Without --date a journal entry takes the current moment, not midnight of today.
        date = nowIso(systemClock());
    }
    // Checked only after every argument is valid and before readAll, so a refused call leaves
    // standard input unread.
    if (const auto refused = requireUnlocked(session))
        co_return *refused;

    QString body = readAll();
    // The tag goes on its own final line: "hello" becomes "hello\n#work\n", an empty body becomes
    // "#work\n", and a body already ending in a newline gets no blank line in between.
    if (!tag.isEmpty()) {
        if (!body.isEmpty() && !body.endsWith(u'\n'))
            body += u'\n';
        body += u'#' + tag + u'\n';
    }
    const crypto::SharedKey key = sessionKey(session);
    // The by-value capture carries date, type, body and key into the job. The entry row and its
    // body are written inside one c.transaction call, and the new id is the job's result text,
    // which the help describes as printed.
    auto running = runStoreJob(session, [=](bridge::Connection& c) {
        return c.transaction([&] {
            const EntryRecord entry = store::createEntry(c, systemClock(), date, type, key->view());
            saveBody(c, entry.id, body, key->view());
            return entry.id;
        });
    });
    const int code = co_await running;
    co_return code;
}

// The list's filters and page, checked before anything is read.
struct ListQuery
{
    // Unset means both types; readListQuery rejects anything but note or journal.
    std::optional<QString> type;
    std::optional<QString> tag;
    // Left empty for "--sort date", in which case the store's own ordering applies.
    std::optional<store::EntrySort> sort;
    bool pinned = false;
    bool trash = false;
    bool json = false;
    // INT_MAX and 0 mean every row from the first; the options can replace them only with
    // non-negative numbers.
    int limit = INT_MAX;
    int offset = 0;
};

// Returns the first problem found as a message, or std::nullopt once query is filled. query may be
// partly written when a problem is returned.
std::optional<QString> readListQuery(const ParsedArgs& parsed, ListQuery& query)
{
    if (!parsed.positionals.isEmpty())
        return QStringLiteral("list takes no ID");
    query.type = parsed.value(QStringLiteral("--type"));
    if (query.type && *query.type != store::ENTRY_TYPE_NOTE && *query.type != store::ENTRY_TYPE_JOURNAL)
        return QStringLiteral("--type is note or journal");
    if (const auto text = parsed.value(QStringLiteral("--tag"))) {
        QString tag;
        if (const auto reason = tagArgument(*text, tag))
            return reason;
        query.tag = tag;
    }
    // --asc only matters with updated or created; with date, query.sort stays empty and direction
    // goes unused.
    const QString direction =
        parsed.has(QStringLiteral("--asc")) ? QStringLiteral("asc") : QStringLiteral("desc");
    const QString sort = parsed.value(QStringLiteral("--sort")).value_or(QStringLiteral("date"));
    if (sort == u"updated")
        query.sort = store::EntrySort{QStringLiteral("editTime"), direction};
    else if (sort == u"created")
        query.sort = store::EntrySort{QStringLiteral("createTime"), direction};
    else if (sort != u"date")
        return QStringLiteral("--sort is date, updated or created");
    // One loop parses both numbers into their fields through pointers. "--limit -1" and "--limit
    // ten" fail, while "--limit 0" is accepted and lists nothing.
    for (const auto& [option, target] : {std::pair{QStringLiteral("--limit"), &query.limit},
                                         std::pair{QStringLiteral("--offset"), &query.offset}}) {
        if (const auto text = parsed.value(option)) {
            bool ok = false;
            *target = text->toInt(&ok);
            if (!ok || *target < 0)
                return QString(option + QStringLiteral(" needs a number of 0 or more"));
        }
    }
    query.pinned = parsed.has(QStringLiteral("--pinned"));
    query.trash = parsed.has(QStringLiteral("--trash"));
    query.json = parsed.has(QStringLiteral("--json"));
    return std::nullopt;
}

// A tag matches itself and any descendant path: "work" matches "work" and "work/q3" but not
// "workshop", since the prefix must end at a "/".
bool carriesTag(const QStringList& tags, const QString& tag)
{
    return std::any_of(tags.begin(), tags.end(),
                       [&](const QString& t) { return t == tag || t.startsWith(tag + u'/'); });
}

// The rows in list order; the store answers the common cases, the rest is filtered here.
QList<EntryRecord> listEntries(bridge::Connection& c, const ListQuery& q)
{
    QList<EntryRecord> rows;
    // The trash path fetches every deleted entry and applies the tag and the sort here.
    if (q.trash) {
        rows = store::getDeletedEntries(c, INT_MAX, 0);
        if (q.tag) {
            QStringList ids;
            for (const EntryRecord& e : rows)
                ids << e.id;
            // Tags for all trashed ids come from one call; an entry missing from the hash gets an
            // empty list and is dropped.
            const QHash<QString, QStringList> tags = store::getTagsByEntry(c, ids);
            rows.removeIf([&](const EntryRecord& e) { return !carriesTag(tags.value(e.id), *q.tag); });
        }
        if (q.sort) {
            const bool byEdit = q.sort->key == u"editTime";
            const bool ascending = q.sort->direction == u"asc";
            // stable_sort keeps the store's order among equal stamps. The stamps are compared as
            // strings, and for descending order the operands are swapped.
            std::stable_sort(rows.begin(), rows.end(), [&](const EntryRecord& a, const EntryRecord& b) {
                const QString& x = byEdit ? a.updatedAt : a.createdAt;
                const QString& y = byEdit ? b.updatedAt : b.createdAt;
                return ascending ? x < y : y < x;
            });
        }
    } else if (q.tag) {
        // The tag query is not given q.type, so the filter below applies it. On the plain path the
        // store already filters by type, and the check below removes nothing more.
        rows = store::getEntriesForTag(c, *q.tag, INT_MAX, 0, q.sort);
    } else {
        rows = store::getEntries(c, INT_MAX, 0, q.type, q.sort);
    }
    // Type and pinned are checked on every path because the trash and tag queries do not take
    // them.
    rows.removeIf([&](const EntryRecord& e) {
        return (q.type && e.entryType != *q.type) || (q.pinned && !e.isPinned());
    });
    // Paging comes last, after all filtering. With 10 rows, offset 8 and limit 5 yield rows 8 and
    // 9; offset 20 is clamped to 10 and yields none.
    return rows.mid(qMin<qsizetype>(q.offset, rows.size()), q.limit);
}

QString formatList(const QList<EntryRecord>& rows, bool json, QByteArrayView key)
{
    // Both output forms are built in one pass; only the one asked for is returned.
    QJsonArray array;
    QString text;
    for (const EntryRecord& e : rows) {
        QString title;
        try {
            // The title is taken from the decrypted body; an Error thrown while reading or
            // extracting leaves it empty.
            title = entries::extractNoteTitle(store::readEntryContent(e, key));
        } catch (const Error&) {
            // A body this key cannot read still lists, untitled.
        }
        if (json) {
            array.append(QJsonObject{
                {QStringLiteral("id"), e.id},
                {QStringLiteral("type"), e.entryType},
                {QStringLiteral("date"), e.date ? QJsonValue(*e.date) : QJsonValue()},
                {QStringLiteral("title"), title},
                {QStringLiteral("updated_at"), e.updatedAt},
                {QStringLiteral("pinned"), e.isPinned()},
                {QStringLiteral("deleted"), !e.isLive()},
            });
        } else {
            // The day is shown as a local date key. An entry without a date, or one the conversion
            // rejects, gets an empty column.
            const QString day = e.date ? entries::toLocalDateKey(*e.date).value_or(QString()) : QString();
            // Five tab-separated columns per row. Empty columns stay in place, so a script can
            // split by position.
            text += e.id + u'\t' + e.entryType + u'\t' + day + u'\t' +
                    (e.isPinned() ? QStringLiteral("pinned") : QString()) + u'\t' + title + u'\n';
        }
    }
    // Compact JSON has no trailing newline; the plain text ends each row with one.
    return json ? QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)) : text;
}

QCoro::Task<int> list(CliSession& session, const QStringList& args)
{
    const ParsedArgs parsed =
        parseArgs(args,
                  {QStringLiteral("--type"), QStringLiteral("--tag"), QStringLiteral("--sort"),
                   QStringLiteral("--limit"), QStringLiteral("--offset")},
                  {QStringLiteral("--pinned"), QStringLiteral("--trash"), QStringLiteral("--asc"),
                   QStringLiteral("--json")});
    ListQuery query;
    // A parse error is reported before the query is read, so only the first problem is shown.
    std::optional<QString> problem = parsed.error;
    if (!problem)
        problem = readListQuery(parsed, query);
    if (problem)
        co_return fail(*problem, EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    const crypto::SharedKey key = sessionKey(session);
    // Reading the rows and decrypting the titles both happen inside the store job, which receives
    // the query and the key through its capture.
    auto running = runStoreJob(session, [query, key](bridge::Connection& c) {
        const QString text = formatList(listEntries(c, query), query.json, key->view());
        // An empty JSON list still prints "[]"; an empty plain list prints nothing.
        return text;
    });
    const int code = co_await running;
    co_return code;
}

QCoro::Task<int> show(CliSession& session, const QStringList& args)
{
    // The key is fetched before onEntry checks the lock. It is used only inside the job, which
    // onEntry starts after requireUnlocked passes.
    const crypto::SharedKey key = sessionKey(session);
    auto running =
        onEntry(session, args, QStringLiteral("show"), [key](bridge::Connection& c, const QString& id) {
            // requireEntry runs again here to get the record itself, after onEntry's existence
            // check.
            return store::readEntryContent(requireEntry(c, id), crypto::keyView(key));
        });
    const int code = co_await running;
    co_return code;
}

QCoro::Task<int> replace(CliSession& session, const QStringList& args)
{
    // The body is read only once the arguments and the lock are known to be fine.
    const ParsedArgs parsed = parseArgs(args, {}, {});
    // The arguments are checked here as well as in onEntry, so they and the lock are known to be
    // fine before readAll consumes standard input.
    if (parsed.error || parsed.positionals.size() != 1)
        co_return fail(parsed.error.value_or(QStringLiteral("usage: penlet-cli replace ID")), EXIT_USAGE);
    if (const auto refused = requireUnlocked(session))
        co_return *refused;
    const QString body = readAll();
    const crypto::SharedKey key = sessionKey(session);
    auto running = onEntry(session, args, QStringLiteral("replace"),
                           [body, key](bridge::Connection& c, const QString& id) {
                               // saveBody also re-indexes the entry's tags. The job returns no
                               // text.
                               saveBody(c, id, body, key->view());
                               return QString();
                           });
    const int code = co_await running;
    co_return code;
}

// The one-call changes of an entry's state.
template <void (*Change)(bridge::Connection&, const Clock&, const QString&)>
QCoro::Task<int> stateChange(CliSession& session, const QStringList& args, QString name)
{
    // Change is a template argument, so the lambda needs no capture and each instantiation calls
    // one fixed store function.
    auto running = onEntry(session, args, name, [](bridge::Connection& c, const QString& id) {
        Change(c, systemClock(), id);
        return QString();
    });
    const int code = co_await running;
    co_return code;
}

QCoro::Task<int> pin(CliSession& s, const QStringList& a)
{
    // The four wrappers differ only in the store function and the name used in the usage line.
    return stateChange<&store::pinEntry>(s, a, QStringLiteral("pin"));
}
QCoro::Task<int> unpin(CliSession& s, const QStringList& a)
{
    return stateChange<&store::unpinEntry>(s, a, QStringLiteral("unpin"));
}
QCoro::Task<int> trash(CliSession& s, const QStringList& a)
{
    return stateChange<&store::softDeleteEntry>(s, a, QStringLiteral("trash"));
}
QCoro::Task<int> restore(CliSession& s, const QStringList& a)
{
    return stateChange<&store::restoreEntry>(s, a, QStringLiteral("restore"));
}

QCoro::Task<int> deleteForever(CliSession& session, const QStringList& args)
{
    // There is no prompt to answer, so the confirmation is an explicit flag.
    if (!args.contains(QStringLiteral("--yes")))
        co_return fail(QStringLiteral("delete removes the entry forever; add --yes to confirm"), EXIT_USAGE);
    // --yes is checked on the raw list above and passed here as an allowed flag, so parseArgs
    // accepts it and only the id counts as a positional.
    auto running = onEntry(session, args, QStringLiteral("delete"),
                           [](bridge::Connection& c, const QString& id) {
                               store::permanentlyDeleteEntry(c, systemClock(), id);
                               return QString();
                           },
                           {QStringLiteral("--yes")});
    const int code = co_await running;
    co_return code;
}

} // namespace

QList<Command> entryCommands()
{
    // Each row is name, synopsis, help and handler. The synopsis leaves out the program name,
    // which the usage errors add.
    return {
        {QStringLiteral("create"), QStringLiteral("create note|journal [--tag TAG] [--date YYYY-MM-DD]"),
         QStringLiteral(
             "Creates an entry with the body read from standard input and prints its id. --tag appends\n"
             "\"#TAG\" to the body; --date sets a journal entry's day (default: now)."),
         &create},
        {QStringLiteral("list"),
         QStringLiteral(
             "list [--type note|journal] [--tag TAG] [--pinned] [--trash] [--sort date|updated|created] "
             "[--asc] [--limit N] [--offset N] [--json]"),
         QStringLiteral(
             "Lists entries, pinned first: one line each (id, type, day, pinned, title), or with --json an\n"
             "array of {id, type, date, title, updated_at, pinned, deleted}. --tag includes the tag's\n"
             "descendants; --trash lists the trash instead of the live entries."),
         &list},
        {QStringLiteral("show"), QStringLiteral("show ID"),
         QStringLiteral("Prints the entry's decrypted body."), &show},
        {QStringLiteral("replace"), QStringLiteral("replace ID"),
         QStringLiteral("Replaces the entry's body with standard input and re-indexes its tags."), &replace},
        {QStringLiteral("pin"), QStringLiteral("pin ID"),
         QStringLiteral("Pins the entry to the top of its lists."), &pin},
        {QStringLiteral("unpin"), QStringLiteral("unpin ID"), QStringLiteral("Unpins the entry."), &unpin},
        {QStringLiteral("trash"), QStringLiteral("trash ID"), QStringLiteral("Moves the entry to the trash."),
         &trash},
        {QStringLiteral("restore"), QStringLiteral("restore ID"),
         QStringLiteral("Restores the entry from the trash."), &restore},
        {QStringLiteral("delete"), QStringLiteral("delete ID --yes"),
         QStringLiteral("Deletes the entry forever, here and (at the next sync) on the server. Needs --yes."),
         &deleteForever},
    };
}

} // namespace penlet::cli
