#include "core/store/SettingsRows.h"
#include "core/store/TagOrder.h"
#include "core/sync/BackendTables.h"
#include "core/sync/SyncEngine.h"

#include <QJsonArray>
#include <QtDebug>

namespace penlet::sync {

namespace {

const QString ENTRIES_MARK = QStringLiteral("entries_pulled_at");
const QString SETTINGS_MARK = QStringLiteral("app_settings_pulled_at");
const QString TAG_ORDER_MARK = QStringLiteral("tag_order_pulled_at");

RestRequest selectSince(const QString& table, const QString& userId, const std::optional<QString>& mark)
{
    RestRequest request = RestRequest::select(table);
    request.eq(QStringLiteral("user_id"), userId);
    if (mark && !mark->isEmpty())
        request.gt(QStringLiteral("updated_at"), *mark);
    request.order(QStringLiteral("updated_at"), true);
    return request;
}

} // namespace

QCoro::Task<int> SyncEngine::pushDirtySettings()
{
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return 0;
    auto dbWork0 = onDb([](bridge::Connection& db) { return store::getDirtySettings(db); });
    const QList<store::SettingRow> dirty = co_await dbWork0;
    int sent = 0;
    for (const store::SettingRow& row : dirty) {
        const QString rowKey = row.key;
        const QString rowUpdatedAt = row.updatedAt;
        if (rowKey == ENTRIES_MARK || rowKey == TAG_ORDER_MARK) {
            // Watermarks are this device's own bookkeeping.
            auto dbWork1 = onDb([rowKey, rowUpdatedAt](bridge::Connection& db) {
                store::markSettingSynced(db, rowKey, rowUpdatedAt);
            });
            co_await dbWork1;
            continue;
        }
        const QJsonObject record{{QStringLiteral("user_id"), *user},
                                 {QStringLiteral("key"), row.key},
                                 {QStringLiteral("value"), row.value},
                                 {QStringLiteral("updated_at"), row.updatedAt}};
        auto upserting = upsertAppSettings(m_ctx.rest, QJsonArray{record});
        const RestResult result = co_await upserting;
        if (!result.ok()) {
            qWarning() << "app_settings push error" << row.key << result.error->message;
            continue;
        }
        auto dbWork2 = onDb([rowKey, rowUpdatedAt](bridge::Connection& db) {
            store::markSettingSynced(db, rowKey, rowUpdatedAt);
        });
        co_await dbWork2;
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
    for (const store::TagOrderRow& row : dirty) {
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
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return 0;
    auto dbWork5 = onDb([](bridge::Connection& db) { return store::getSetting(db, SETTINGS_MARK); });
    const std::optional<QString> mark = co_await dbWork5;
    auto selecting = m_ctx.rest.execute(selectSince(QStringLiteral("app_settings"), *user, mark));
    const RestResult result = co_await selecting;
    if (!result.ok()) {
        qWarning() << "app_settings pull error:" << result.error->message;
        co_return 0;
    }
    QList<store::RemoteSetting> rows;
    QString newMark = mark.value_or(QString());
    for (const QJsonValue& value : result.data.toArray()) {
        const QJsonObject object = value.toObject();
        store::RemoteSetting row{object.value(QStringLiteral("key")).toString(),
                                 object.value(QStringLiteral("value")).toString(),
                                 object.value(QStringLiteral("updated_at")).toString()};
        if (row.updatedAt > newMark)
            newMark = row.updatedAt;
        rows.append(row);
    }
    if (rows.isEmpty())
        co_return 0;
    const Clock& clock = m_ctx.clock;
    const bool moved = newMark != mark.value_or(QString());
    auto dbWork6 = onDb([rows, moved, newMark, &clock](bridge::Connection& db) {
        store::applyRemoteSettings(db, rows);
        if (moved)
            store::setSettingLocal(db, clock, SETTINGS_MARK, newMark);
    });
    co_await dbWork6;
    co_return static_cast<int>(rows.size());
}

QCoro::Task<int> SyncEngine::pullRemoteTagOrder()
{
    const std::optional<QString> user = co_await userId();
    if (!user)
        co_return 0;
    auto dbWork7 = onDb([](bridge::Connection& db) { return store::getSetting(db, TAG_ORDER_MARK); });
    const std::optional<QString> mark = co_await dbWork7;
    auto selecting = m_ctx.rest.execute(selectSince(QStringLiteral("tag_order"), *user, mark));
    const RestResult result = co_await selecting;
    if (!result.ok()) {
        qWarning() << "tag_order pull error:" << result.error->message;
        co_return 0;
    }
    QList<store::RemoteTagOrderRow> rows;
    QString newMark = mark.value_or(QString());
    for (const QJsonValue& value : result.data.toArray()) {
        const QJsonObject object = value.toObject();
        store::RemoteTagOrderRow row{object.value(QStringLiteral("parent_path")).toString(),
                                     object.value(QStringLiteral("name")).toString(),
                                     object.value(QStringLiteral("position")).toInteger(),
                                     object.value(QStringLiteral("updated_at")).toString()};
        if (row.updatedAt > newMark)
            newMark = row.updatedAt;
        rows.append(row);
    }
    if (rows.isEmpty())
        co_return 0;
    const Clock& clock = m_ctx.clock;
    const bool moved = newMark != mark.value_or(QString());
    auto dbWork8 = onDb([rows, moved, newMark, &clock](bridge::Connection& db) {
        store::applyRemoteTagOrder(db, rows);
        if (moved)
            store::setSettingLocal(db, clock, TAG_ORDER_MARK, newMark);
    });
    co_await dbWork8;
    co_return static_cast<int>(rows.size());
}

} // namespace penlet::sync
