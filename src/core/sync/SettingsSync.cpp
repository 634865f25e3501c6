/*
 * Pushes and pulls the app_settings and tag_order tables for SyncEngine. A push walks the dirty
 * rows one at a time: it restamps the row, upserts it as a one-record array, and marks it synced
 * with the pushed stamp only when the upsert succeeds. A failed row is logged and left dirty. Both
 * pulls go through pullTable(). It reads a watermark setting, selects the user's rows through
 * selectPages, and then applies them and advances the watermark in one database job. Every task
 * returns how many rows it sent or received, and 0 when signed out.
 */
#include "core/store/SettingsRows.h"
#include "core/store/TagOrder.h"
#include "core/sync/BackendTables.h"
#include "core/sync/PullWindow.h"
#include "core/sync/SyncEngine.h"

#include <QJsonArray>
#include <QtDebug>

namespace penlet::sync {

namespace {

// Watermarks are stored as ordinary settings rows under these keys. The push skips the entries and
// tag-order marks.
const QString ENTRIES_MARK = QStringLiteral("entries_pulled_at");
const QString SETTINGS_MARK = QStringLiteral("app_settings_pulled_at");
const QString TAG_ORDER_MARK = QStringLiteral("tag_order_pulled_at");

// From a little behind the watermark, as entries are pulled: applying a row again changes nothing.
PageRequest selectSince(const QString& table, const QString& userId, const std::optional<QString>& mark)
{
    // Captures by value and builds a fresh request on every call. With no mark, or an empty one,
    // every row of the user is selected.
    return [table, userId, mark] {
        RestRequest request = RestRequest::select(table);
        request.eq(QStringLiteral("user_id"), userId);
        if (mark && !mark->isEmpty())
            request.gt(QStringLiteral("updated_at"), pullFloor(*mark));
        return request;
    };
}

} // namespace

QCoro::Task<int> SyncEngine::pushDirtySettings()
{
    // Signed out: nothing is read or sent.
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return 0;
    auto dbWork0 = onDb([](bridge::Connection& db) { return store::getDirtySettings(db); });
    const QList<store::SettingRow> dirty = co_await dbWork0;
    int sent = 0;
    for (const store::SettingRow& row : dirty) {
        // Copied out so the database jobs below capture them by value.
        const QString rowKey = row.key;
        const QString rowUpdatedAt = row.updatedAt;
        // These rows are only marked synced with their own stamp, which clears them from the dirty
        // list without sending them.
        if (rowKey == ENTRIES_MARK || rowKey == TAG_ORDER_MARK) {
            // Watermarks are this device's own bookkeeping.
            auto dbWork1 = onDb([rowKey, rowUpdatedAt](bridge::Connection& db) {
                store::markSettingSynced(db, rowKey, rowUpdatedAt);
            });
            co_await dbWork1;
            continue;
        }
        // Edited offline or on a clock that was off, the row would land behind other devices'
        // watermarks: it is stamped afresh as entries are.
        auto stamping =
            stampForPush(rowUpdatedAt, std::nullopt,
                         [rowKey](bridge::Connection& db, const QString& from, const QString& to) {
                             return store::restampSetting(db, rowKey, from, to);
                         });
        const std::optional<QString> stamp = co_await stamping;
        // Without a stamp the row is neither sent nor marked synced this run.
        if (!stamp)
            continue;
        const QJsonObject record{{QStringLiteral("user_id"), *user},
                                 {QStringLiteral("key"), row.key},
                                 {QStringLiteral("value"), row.value},
                                 {QStringLiteral("updated_at"), *stamp}};
        // One record per request, so a failure touches only this row.
        auto upserting = upsertAppSettings(m_ctx.rest, QJsonArray{record});
        const RestResult result = co_await upserting;
        if (!result.ok()) {
            qWarning() << "app_settings push error" << row.key << result.error->message;
            continue;
        }
        // Marked with the stamp that was sent, which restampSetting gave the local row, rather
        // than the stamp the row had when read.
        const QString pushedAt = *stamp;
        auto dbWork2 = onDb(
            [rowKey, pushedAt](bridge::Connection& db) { store::markSettingSynced(db, rowKey, pushedAt); });
        co_await dbWork2;
        // Counts only rows the backend accepted.
        ++sent;
    }
    co_return sent;
}

QCoro::Task<int> SyncEngine::pushDirtyTagOrder()
{
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return 0;
    auto dbWork3 = onDb([](bridge::Connection& db) { return store::getDirtyTagOrder(db); });
    const QList<store::TagOrderRow> dirty = co_await dbWork3;
    int sent = 0;
    // Taken by value so updatedAt can be overwritten with the new stamp.
    for (store::TagOrderRow row : dirty) {
        const QString parentPath = row.parentPath;
        const QString name = row.name;
        auto stamping =
            stampForPush(row.updatedAt, std::nullopt,
                         [parentPath, name](bridge::Connection& db, const QString& from, const QString& to) {
                             return store::restampTagOrder(db, parentPath, name, from, to);
                         });
        const std::optional<QString> stamp = co_await stamping;
        if (!stamp)
            continue;
        // Both the record and the later markTagOrderSynced use the new stamp.
        row.updatedAt = *stamp;
        const QJsonObject record{{QStringLiteral("user_id"), *user},
                                 {QStringLiteral("parent_path"), row.parentPath},
                                 {QStringLiteral("name"), row.name},
                                 {QStringLiteral("position"), row.position},
                                 {QStringLiteral("updated_at"), row.updatedAt}};
        auto upserting = upsertTagOrder(m_ctx.rest, QJsonArray{record});
        const RestResult result = co_await upserting;
        if (!result.ok()) {
            qWarning() << "tag_order push error" << row.parentPath << row.name << result.error->message;
            continue;
        }
        // A copy, captured by value into the database job.
        const store::TagOrderRow sentRow = row;
        auto dbWork4 = onDb([sentRow](bridge::Connection& db) {
            store::markTagOrderSynced(db, sentRow.parentPath, sentRow.name, sentRow.updatedAt);
        });
        co_await dbWork4;
        ++sent;
    }
    co_return sent;
}

QCoro::Task<int> SyncEngine::pullRemoteSettings()
{
    auto pulling = pullTable(
        QStringLiteral("app_settings"), {QStringLiteral("updated_at"), QStringLiteral("key")}, SETTINGS_MARK,
        "app_settings pull error:", [](bridge::Connection& db, const QList<QJsonObject>& objects) {
            // Missing columns read as empty strings.
            QList<store::RemoteSetting> rows;
            for (const QJsonObject& o : objects)
                rows.append({o.value(QStringLiteral("key")).toString(),
                             o.value(QStringLiteral("value")).toString(),
                             o.value(QStringLiteral("updated_at")).toString()});
            store::applyRemoteSettings(db, rows);
        });
    const int received = co_await pulling;
    co_return received;
}

QCoro::Task<int> SyncEngine::pullRemoteTagOrder()
{
    auto pulling = pullTable(
        QStringLiteral("tag_order"),
        {QStringLiteral("updated_at"), QStringLiteral("parent_path"), QStringLiteral("name")}, TAG_ORDER_MARK,
        "tag_order pull error:", [](bridge::Connection& db, const QList<QJsonObject>& objects) {
            QList<store::RemoteTagOrderRow> rows;
            for (const QJsonObject& o : objects)
                rows.append({o.value(QStringLiteral("parent_path")).toString(),
                             o.value(QStringLiteral("name")).toString(),
                             o.value(QStringLiteral("position")).toInteger(),
                             o.value(QStringLiteral("updated_at")).toString()});
            store::applyRemoteTagOrder(db, rows);
        });
    const int received = co_await pulling;
    co_return received;
}

QCoro::Task<int> SyncEngine::pullTable(QString table, QStringList key, QString markKey,
                                       const char* failurePhrase, ApplyRows apply)
{
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return 0;
    auto reading = onDb([markKey](bridge::Connection& db) { return store::getSetting(db, markKey); });
    const std::optional<QString> mark = co_await reading;
    auto selecting = selectPages(m_ctx.rest, m_pages, selectSince(table, *user, mark), key);
    const RestResult result = co_await selecting;
    if (!result.ok()) {
        qWarning() << failurePhrase << result.error->message;
        co_return 0;
    }
    QList<QJsonObject> rows;
    // Starts at the old mark and keeps the largest updated_at. Stamps are compared as strings, so
    // the largest is the latest only when every stamp has the same format.
    QString newMark = mark.value_or(QString());
    for (const QJsonValue& value : result.data.toArray()) {
        rows.append(value.toObject());
        newMark = std::max(newMark, rows.last().value(QStringLiteral("updated_at")).toString());
    }
    // No rows: nothing is applied and the watermark stays.
    if (rows.isEmpty())
        co_return 0;
    const Clock& clock = m_ctx.clock;
    // The selection starts below the mark, so every row may sit at or below it; then the watermark
    // write is skipped.
    const bool moved = newMark != mark.value_or(QString());
    // Applying the rows and writing the watermark run in one job, so the mark never moves in a job
    // that did not apply them.
    auto applying = onDb([rows, apply, moved, markKey, newMark, &clock](bridge::Connection& db) {
        apply(db, rows);
        if (moved)
            store::setSettingLocal(db, clock, markKey, newMark);
    });
    co_await applying;
    // Counts every row pulled, including ones at or below the old mark that were applied again.
    co_return static_cast<int>(rows.size());
}

} // namespace penlet::sync
