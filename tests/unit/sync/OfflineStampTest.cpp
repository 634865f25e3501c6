#include "EngineFixture.h"

#include "core/store/SettingsRows.h"
#include "core/store/TagOrder.h"

namespace penlet::sync::test {
namespace {

using penlet::test::await;

// Settings and the tag order are pulled by watermark like entries: a row pushed with the stamp of
// an edit made long ago (offline, or on a clock that was off) lands behind the watermarks other
// devices already hold, and they never take it.
class OfflineStampTest : public EngineFixture
{
protected:
    QString remoteStamp(const QString& table, const QString& column, const QString& value)
    {
        for (const QJsonObject& row : backend.tables.value(table))
            if (row.value(column).toString() == value)
                return row.value(QStringLiteral("updated_at")).toString();
        return {};
    }
};

TEST_F(OfflineStampTest, RowsEditedLongBeforeThePushGoOutStampedNow)
{
    onDb([this](bridge::Connection& db) {
        store::setSetting(db, clock, QStringLiteral("editorFontSize"), QStringLiteral("18"));
        store::setTagOrder(db, clock, QString(), {QStringLiteral("work"), QStringLiteral("home")});
    });
    clock.advanceMs(60LL * 60 * 1000); // an hour offline
    // Edited just before the push: its stamp is already sound and stays.
    onDb([this](bridge::Connection& db) {
        store::setSetting(db, clock, QStringLiteral("dateTimeFormat"), QStringLiteral("HH:mm"));
    });
    const QString freshStamp = nowIso(clock);
    clock.advanceMs(5000);

    EXPECT_EQ(await(engine.pushDirtySettings()), 2);
    EXPECT_EQ(await(engine.pushDirtyTagOrder()), 2);

    const QString now = nowIso(clock);
    const QString settings = QStringLiteral("app_settings");
    const QString tagOrder = QStringLiteral("tag_order");
    EXPECT_EQ(remoteStamp(settings, QStringLiteral("key"), QStringLiteral("editorFontSize")), now);
    EXPECT_EQ(remoteStamp(settings, QStringLiteral("key"), QStringLiteral("dateTimeFormat")), freshStamp);
    EXPECT_EQ(remoteStamp(tagOrder, QStringLiteral("name"), QStringLiteral("work")), now);
    EXPECT_EQ(remoteStamp(tagOrder, QStringLiteral("name"), QStringLiteral("home")), now);
    // The local rows carry the stamps they were pushed with, and are settled.
    EXPECT_TRUE(onDb([](bridge::Connection& db) { return store::getDirtySettings(db); }).isEmpty());
    EXPECT_TRUE(onDb([](bridge::Connection& db) { return store::getDirtyTagOrder(db); }).isEmpty());
    const auto local = onDb([](bridge::Connection& db) {
        return db.first(QStringLiteral("SELECT updated_at FROM app_settings WHERE key = 'editorFontSize'"));
    });
    EXPECT_EQ(local->value(QStringLiteral("updated_at")).toString(), now);
}

} // namespace
} // namespace penlet::sync::test
