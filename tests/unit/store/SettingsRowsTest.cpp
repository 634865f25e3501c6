/*
 * Tests the settings rows in a migrated database: shared writes keep one row per key and mark it
 * dirty, local writes stay out of the dirty list, and remote rows overwrite only when they are
 * strictly newer. Both tests call the store functions synchronously with the fixture's manual
 * clock, so expected stamps come from now().
 */
#include "StoreTestDb.h"

#include "core/store/SettingsRows.h"

using namespace Qt::StringLiterals;

namespace penlet::store::test {
namespace {

class SettingsRowsTest : public StoreTestDb
{
};

TEST_F(SettingsRowsTest, WritesKeepOneRowAndLocalRowsAreNeverDirty)
{
    // A key that was never written reads back as absent, not as an empty value.
    EXPECT_FALSE(getSetting(db, u"editorFontSize"_s));
    setSetting(db, clock, u"editorFontSize"_s, u"16"_s);
    // The clock moves 10 ms before the second write, yet the dirty row below still equals now(),
    // so the stored stamp follows the latest write.
    clock.advanceMs(10);
    setSetting(db, clock, u"editorFontSize"_s, u"18"_s);
    setSettingLocal(db, clock, u"entries_pulled_at"_s, u"2024-01-01T00:00:00.000Z"_s);
    // An empty string is a real value: it is stored, read back as "" and reported dirty like any
    // other.
    setSetting(db, clock, u"dateTimeFormat"_s, u""_s);
    EXPECT_EQ(getSetting(db, u"editorFontSize"_s), u"18"_s);
    EXPECT_EQ(getSetting(db, u"dateTimeFormat"_s), u""_s);
    const auto dirty = getDirtySettings(db);
    // Two rows, not three: the key written with setSettingLocal never shows up as dirty, and the
    // two editorFontSize writes share one row; dateTimeFormat comes first although it was written
    // last.
    ASSERT_EQ(dirty.size(), 2);
    EXPECT_EQ(dirty.at(0), (SettingRow{u"dateTimeFormat"_s, u""_s, now(), u"dirty"_s}));
    EXPECT_EQ(dirty.at(1), (SettingRow{u"editorFontSize"_s, u"18"_s, now(), u"dirty"_s}));

    // The stamp given here is older than the row's current one, so editorFontSize stays dirty;
    // dateTimeFormat is acknowledged with its own stamp and drops out of the dirty list.
    markSettingSynced(db, u"editorFontSize"_s, u"2000-01-01T00:00:00.000Z"_s); // value changed since
    markSettingSynced(db, u"dateTimeFormat"_s, now());
    ASSERT_EQ(getDirtySettings(db).size(), 1);
    EXPECT_EQ(getDirtySettings(db).first().key, u"editorFontSize"_s);
}

TEST_F(SettingsRowsTest, RemoteRowsApplyOnlyWhenStrictlyNewer)
{
    // All three keys are written at the same clock time, so each is dirty and stamped with t.
    setSetting(db, clock, u"a"_s, u"local"_s);
    setSetting(db, clock, u"b"_s, u"local"_s);
    setSetting(db, clock, u"c"_s, u"local"_s);
    const QString t = now();
    // Against t: a's remote is older and b's is equal, so both are ignored and ties keep the local
    // value; c's is later and overwrites; d has no local row and is inserted.
    applyRemoteSettings(db, {{u"a"_s, u"older"_s, u"2000-01-01T00:00:00.000Z"_s},
                             {u"b"_s, u"same"_s, t},
                             {u"c"_s, u"newer"_s, u"2099-01-01T00:00:00.000Z"_s},
                             {u"d"_s, u"fresh"_s, u"2001-01-01T00:00:00.000Z"_s}});
    // An empty batch changes nothing.
    applyRemoteSettings(db, {});
    EXPECT_EQ(getSetting(db, u"a"_s), u"local"_s);
    EXPECT_EQ(getSetting(db, u"b"_s), u"local"_s);
    EXPECT_EQ(getSetting(db, u"c"_s), u"newer"_s);
    EXPECT_EQ(getSetting(db, u"d"_s), u"fresh"_s);
    QStringList dirtyKeys;
    for (const auto& r : getDirtySettings(db))
        dirtyKeys.append(r.key);
    // c and d took remote values and are not dirty; only the untouched local rows a and b still
    // wait to be pushed.
    EXPECT_EQ(dirtyKeys, (QStringList{u"a"_s, u"b"_s}));
}

} // namespace
} // namespace penlet::store::test
