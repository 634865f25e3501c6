/*
 * Builds each table request the sync code sends and runs it through one shared coroutine, with
 * every read, conditional update and delete filtered on the signed-in user's id. Single-row reads
 * ask for a maybe-single answer, so an absent row comes back as null rather than an error. The two
 * incremental reads hand selectPages a request factory and the key updated_at then id, so pages
 * follow one stable order. Upserts name the columns that identify an existing row.
 */
#include "core/sync/BackendTables.h"

namespace penlet::sync {

namespace {

const QString USER_ID = QStringLiteral("user_id");
const QString UPDATED_AT = QStringLiteral("updated_at");
// Pages of entries follow their stamps, and ids among rows stamped alike.
const QStringList ENTRY_KEY{UPDATED_AT, QStringLiteral("id")};
const QString ENTRIES = QStringLiteral("encrypted_entries");
// The full set of entry columns, shared by every read that returns whole rows so they all decode
// the same shape.
const QString ENTRY_COLUMNS = QStringLiteral(
    "id,user_id,date,entry_type,encrypted_blob,nonce,created_at,updated_at,deleted_at,icon,pinned_at");

// Taking the request by value keeps it in this coroutine's frame for as long as the call is
// awaited, so the callers below can build a local request and return at once.
QCoro::Task<RestResult> run(RestClient& rest, RestRequest request)
{
    auto executing = rest.execute(std::move(request));
    RestResult result = co_await executing;
    co_return result;
}

} // namespace

QCoro::Task<RestResult> selectKeyVerification(RestClient& rest, const QString& userId)
{
    auto request =
        RestRequest::select(QStringLiteral("key_verification"),
                            QStringLiteral("encrypted_blob,nonce,kdf_iters,kdf_algo,kdf_salt,kdf_params"));
    // maybeSingle lets zero rows answer null data; a filter on user_id alone means at most one
    // key_verification row per user is expected.
    request.eq(USER_ID, userId).maybeSingle();
    return run(rest, std::move(request));
}

QCoro::Task<RestResult> insertKeyVerification(RestClient& rest, const QJsonObject& record)
{
    return run(rest, RestRequest::insert(QStringLiteral("key_verification"), record));
}

QCoro::Task<RestResult> insertEncryptedEntry(RestClient& rest, const QJsonObject& row)
{
    return run(rest, RestRequest::insert(ENTRIES, row));
}

QCoro::Task<RestResult> updateEncryptedEntryIfUnchanged(RestClient& rest, const QString& userId,
                                                        const QString& id, const QString& baseUpdatedAt,
                                                        const QJsonObject& changes)
{
    auto request = RestRequest::update(ENTRIES, changes);
    // Matching on the base stamp makes this a compare-and-set: a row restamped since then matches
    // no filter and stays unchanged. returning() is what makes that visible to the caller as an
    // empty array.
    request.eq(QStringLiteral("id"), id)
        .eq(USER_ID, userId)
        .eq(QStringLiteral("updated_at"), baseUpdatedAt)
        .returning();
    return run(rest, std::move(request));
}

QCoro::Task<RestResult> selectEncryptedEntry(RestClient& rest, const QString& userId, const QString& id)
{
    auto request = RestRequest::select(ENTRIES, ENTRY_COLUMNS);
    request.eq(QStringLiteral("id"), id).eq(USER_ID, userId).maybeSingle();
    return run(rest, std::move(request));
}

QCoro::Task<RestResult> selectEncryptedEntriesSince(RestClient& rest, PageSize& pages, const QString& userId,
                                                    const QString& mark)
{
    // selectPages gets a factory rather than one request so it can build a fresh request for each
    // page. The lambda captures userId and mark by value because it may run after this function
    // has returned.
    return selectPages(
        rest, pages,
        [userId, mark] {
            auto request = RestRequest::select(ENTRIES, ENTRY_COLUMNS);
            request.eq(USER_ID, userId);
            // An empty mark adds no lower bound, so a first pull reads every row of the user.
            if (!mark.isEmpty())
                request.gt(UPDATED_AT, mark);
            return request;
        },
        ENTRY_KEY);
}

QCoro::Task<RestResult> selectEncryptedEntryVersions(RestClient& rest, PageSize& pages, const QString& userId,
                                                     const QString& from, const QString& to)
{
    return selectPages(
        rest, pages,
        [userId, from, to] {
            auto request = RestRequest::select(ENTRIES, QStringLiteral("id,updated_at"));
            // The window is (from, to]: with from as the floor and to as the watermark, a row
            // stamped exactly at the watermark is listed, and one stamped exactly at the floor is
            // not.
            request.eq(USER_ID, userId).gt(UPDATED_AT, from).filter(UPDATED_AT, QStringLiteral("lte"), to);
            return request;
        },
        ENTRY_KEY);
}

QCoro::Task<RestResult> selectEncryptedEntriesByIds(RestClient& rest, const QString& userId,
                                                    const QStringList& ids)
{
    // Each id is quoted, so that no character in it can end the list.
    QStringList quoted;
    // The loop variable is a copy, so replace edits only that copy. Backslashes are escaped before
    // quotes; the other order would double the backslash that quote escaping adds. Example: a"b
    // becomes "a\"b".
    for (QString id : ids)
        quoted.append(u'"' + id.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) +
                      u'"');
    auto request = RestRequest::select(ENTRIES, ENTRY_COLUMNS);
    request.eq(USER_ID, userId)
        .filter(QStringLiteral("id"), QStringLiteral("in"), u'(' + quoted.join(u',') + u')');
    request.order(QStringLiteral("updated_at"), true);
    return run(rest, std::move(request));
}

QCoro::Task<RestResult> deleteEncryptedEntry(RestClient& rest, const QString& userId, const QString& id)
{
    auto request = RestRequest::remove(ENTRIES);
    // Deletes are scoped to the user as well as the id, so a foreign id matches nothing.
    request.eq(QStringLiteral("id"), id).eq(USER_ID, userId);
    return run(rest, std::move(request));
}

QCoro::Task<RestResult> upsertTagOrder(RestClient& rest, const QJsonArray& rows)
{
    // Rows are identified by user, parent path and name together, so one tag name may appear under
    // several parents.
    return run(rest, RestRequest::upsert(QStringLiteral("tag_order"), rows,
                                         QStringLiteral("user_id,parent_path,name")));
}

QCoro::Task<RestResult> selectTagOrder(RestClient& rest, const QString& userId)
{
    auto request = RestRequest::select(QStringLiteral("tag_order"),
                                       QStringLiteral("user_id,parent_path,name,position,updated_at"));
    request.eq(USER_ID, userId);
    return run(rest, std::move(request));
}

QCoro::Task<RestResult> upsertAppSettings(RestClient& rest, const QJsonArray& rows)
{
    return run(rest,
               RestRequest::upsert(QStringLiteral("app_settings"), rows, QStringLiteral("user_id,key")));
}

QCoro::Task<RestResult> selectAppSettings(RestClient& rest, const QString& userId)
{
    auto request =
        RestRequest::select(QStringLiteral("app_settings"), QStringLiteral("user_id,key,value,updated_at"));
    request.eq(USER_ID, userId);
    return run(rest, std::move(request));
}

QCoro::Task<RestResult> selectUserPreferences(RestClient& rest, const QString& userId)
{
    auto request = RestRequest::select(QStringLiteral("user_preferences"),
                                       QStringLiteral("user_id,journal_enabled,notes_enabled,updated_at"));
    request.eq(USER_ID, userId).maybeSingle();
    return run(rest, std::move(request));
}

QCoro::Task<RestResult> upsertUserPreferences(RestClient& rest, const QJsonObject& row)
{
    // Keyed on user_id alone, which keeps one preferences row per user.
    return run(rest, RestRequest::upsert(QStringLiteral("user_preferences"), row, USER_ID));
}

} // namespace penlet::sync
