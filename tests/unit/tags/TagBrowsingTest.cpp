/*
 * Exercises tag browsing and tag editing over an opened test store. Entries are created and saved
 * directly through the store functions on the database thread. A TagIndex built over the same
 * store is then awaited until settled, and its tree, tag list and order are checked. The fixture
 * extends OpenStore with a TagActions object wired to the fixture's database, app settings, change
 * feed, observer registry and manual clock, so moves, renames and removals go through the same
 * objects the index reads. The add, body and stamp helpers run each query through onDb and return
 * plain values for comparison.
 */
#include "core/common/Error.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/store/TagIndex.h"
#include "core/store/TagOrder.h"
#include "core/sync/EntryObservers.h"
#include "core/tags/TagActions.h"
#include "core/tags/TagIndex.h"
#include "support/OpenStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace penlet::tags::test {
namespace {

// Turns the tag tree into one line per node in depth-first order, each child indented two spaces
// more than its parent. For work → project-alpha → meetings this yields "work", "  project-alpha",
// "    meetings", so one list comparison checks both order and nesting.
QStringList flatten(const QList<store::TagNode>& nodes, const QString& indent = {})
{
    QStringList out;
    for (const auto& node : nodes) {
        out.append(indent + node.name);
        out += flatten(node.children, indent + u"  "_s);
    }
    return out;
}

class TagBrowsingTest : public penlet::test::OpenStore
{
protected:
    // Registry of open editors that TagActions consults, so a test can register an editor whose
    // unsaved edit must be written before bodies are rewritten.
    sync::EntryObservers observers;
    // Declared after observers because members are initialized in declaration order, so the
    // reference handed in already points at a constructed registry.
    TagActions actions{localDb, app, changes, observers, clock};

    QString add(const QString& body)
    {
        // The lambda captures by copy, so the key bytes and a pointer to the fixture clock are
        // taken into locals first; the store calls then use and advance that same clock.
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        const QString id = onDb([=](bridge::Connection& db) {
            const store::EntryRecord entry = store::createEntry(db, *c, std::nullopt, u"note"_s, key);
            store::saveEntryBody(db, *c, entry.id, body, key);
            return entry.id;
        });
        // Advancing one second after each entry gives every entry a distinct update time, so
        // stamps taken later are not ties.
        clock.advanceMs(1000);
        return id;
    }

    QString body(const QString& id)
    {
        const QByteArray key = keyBytes;
        return onDb([=](bridge::Connection& db) { return store::readEntryContent(*store::getEntryById(db, id), key); });
    }

    QString stamp(const QString& id)
    {
        // The update timestamp shows whether an entry was written: an unchanged stamp means no
        // save touched it.
        return onDb([=](bridge::Connection& db) { return store::getEntryById(db, id)->updatedAt; });
    }
};

TEST_F(TagBrowsingTest, TreeListsBranchesUnderTheirTopAndFollowsTheCounters)
{
    // The expected tree is alphabetical at each level, and every leading segment of a path such as
    // errands/shop/food becomes its own node even though only the full path is written.
    add(u"#work #work/project-alpha"_s);
    add(u"#work/project-alpha/meetings and #home"_s);
    add(u"only #errands/shop/food"_s);
    TagIndex index(localDb, app);
    // The index loads asynchronously, so the tree is only compared after settled() resolves and
    // loading() has returned to false.
    penlet::test::await(index.settled());
    EXPECT_FALSE(index.loading());
    EXPECT_EQ(flatten(index.tree()), (QStringList{u"errands"_s, u"  shop"_s, u"    food"_s, u"home"_s, u"work"_s,
                                                  u"  project-alpha"_s, u"    meetings"_s}));

    // A body written behind the index's back (as a pull does) shows after the next syncVersion.
    const QByteArray key = keyBytes;
    ManualClock* c = &clock;
    onDb([=](bridge::Connection& db) {
        const store::EntryRecord entry = store::createEntry(db, *c, std::nullopt, u"note"_s, key);
        store::updateEntryContent(db, *c, entry.id, u"#zeta"_s, key);
        return entry.id;
    });
    QSignalSpy changed(&index, &TagIndex::changed);
    app.bumpSyncVersion();
    // qWaitFor keeps running the event loop for up to five seconds, which lets the reload
    // triggered by the version bump finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return index.tags().contains(u"zeta"_s); }, 5000));

    // Custom order follows the stored order; the preference switch alone reloads.
    onDb([c](bridge::Connection& db) {
        // The empty parent key holds the top-level order. Only zeta and work are listed, so the
        // other tops follow them, with errands third as checked below.
        store::setTagOrder(db, *c, u""_s, {u"zeta"_s, u"work"_s});
        return 0;
    });
    app.setTagsSortMode(u"custom"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return index.tree().value(0).name == u"zeta"_s; }, 5000));
    EXPECT_EQ(index.tree().value(1).name, u"work"_s);
    EXPECT_EQ(index.tree().value(2).name, u"errands"_s);
}

TEST_F(TagBrowsingTest, MovingATagStoresEverySiblingInItsNewOrder)
{
    // Tops a, b, c, d, with b holding x and y, so both a top-level row and a child row can be
    // moved.
    add(u"#a #b #c #d #b/x #b/y"_s);
    TagIndex index(localDb, app);
    penlet::test::await(index.settled());
    // Each case gives the path, the step (-1 up, +1 down), whether the move succeeds, and the
    // sibling list expected under the parent key in tag_order. A refused move stores nothing, so
    // its list is empty.
    struct Case
    {
        const char* what;
        QString path;
        int step;
        bool moved;
        QString parent;
        QStringList stored;
    };
    // Moving c up among a, b, c, d swaps it with b, so the stored order becomes a, c, b, d.
    const Case cases[] = {
        {"third of four up", u"c"_s, -1, true, u""_s, {u"a"_s, u"c"_s, u"b"_s, u"d"_s}},
        {"first cannot go up", u"a"_s, -1, false, u""_s, {}},
        {"last cannot go down", u"b/y"_s, 1, false, u"b"_s, {}},
        {"a child moves among its siblings", u"b/x"_s, 1, true, u"b"_s, {u"y"_s, u"x"_s}},
        {"a missing segment stops", u"b/q"_s, 1, false, u"b"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case moves from the tree as the index returns it. tag_order is cleared after the
        // check, so no case sees an order stored by the one before.
        EXPECT_EQ(penlet::test::await(actions.move(index.tree(), c.path, c.step)), c.moved);
        const store::TagOrderMap order = onDb([](bridge::Connection& db) { return store::getTagOrderMap(db); });
        EXPECT_EQ(order.value(c.parent), c.stored);
        onDb([](bridge::Connection& db) {
            db.run(u"DELETE FROM tag_order"_s);
            return 0;
        });
    }
    // y is second under b: its parent path is b and its index among x, y is 1.
    const auto siblings = findTagSiblings(index.tree(), u"b/y"_s);
    ASSERT_TRUE(siblings.has_value());
    EXPECT_EQ(siblings->parentPath, u"b"_s);
    EXPECT_EQ(siblings->index, 1);
}

TEST_F(TagBrowsingTest, RenameRewritesBodiesAfterTheOpenEditorHandsOverItsEdit)
{
    // #work/plans is a real tag, but #work inside a code span is not, and the rename must leave
    // the code span alone.
    const QString done = add(u"#work/plans and `#work` in code"_s);
    const QString open = add(u"draft"_s);
    // #workshop only starts with the same letters and is a different tag, so this entry must not
    // be rewritten.
    const QString other = add(u"#workshop"_s);
    // The editor of `open` still holds "#work" in an edit it has not written yet.
    const QByteArray key = keyBytes;
    ManualClock* c = &clock;
    // pending models the editor's unsaved state. flushPending writes the held text and clears the
    // flag, so a second call does nothing.
    bool pending = true;
    sync::EntryObserver editor;
    // The coroutine opens the database handle, saves "draft #work" into the open entry, and only
    // after that save completes does it clear pending.
    editor.flushPending = [&, key, c]() -> QCoro::Task<void> {
        if (!pending)
            co_return;
        auto opening = localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        auto saving = db.job([=](bridge::Connection& conn) {
            store::saveEntryBody(conn, *c, open, u"draft #work"_s, key);
            return 0;
        });
        co_await saving;
        pending = false;
    };
    editor.isPending = [&] { return pending; };
    // Registering under the open entry's id lets rename find this editor; the returned function
    // removes the observer at the end.
    const auto unregister = observers.registerObserver(open, editor);
    // Rename is expected to emit exactly one reset on the change feed, not one per rewritten
    // entry.
    QSignalSpy resets(&changes, &store::EntryChangeFeed::reset);
    const quint64 tagVersion = app.tagVersion();
    const quint64 syncVersion = app.syncVersion();
    const QString otherStamp = stamp(other);

    // Rename returns the number of rewritten entries. Here that is 2: done, and open after its
    // edit is flushed; other is untouched.
    EXPECT_EQ(penlet::test::await(actions.rename(u"work"_s, u"job"_s)), 2);
    EXPECT_EQ(body(done), u"#job/plans and `#work` in code"_s);
    EXPECT_EQ(body(open), u"draft #job"_s);
    EXPECT_EQ(stamp(other), otherStamp);
    EXPECT_GT(app.tagVersion(), tagVersion);
    EXPECT_GT(app.syncVersion(), syncVersion);
    EXPECT_EQ(resets.size(), 1);
    // countEntries shows that the tag data follows the bodies: both entries now count under job
    // and none under work.
    EXPECT_EQ(penlet::test::await(actions.countEntries(u"job"_s)), 2);
    EXPECT_EQ(penlet::test::await(actions.countEntries(u"work"_s)), 0);

    // The same name after trimming writes nothing; a bad name is refused with its reason.
    const QString doneStamp = stamp(done);
    EXPECT_EQ(penlet::test::await(actions.rename(u"job"_s, u" job "_s)), 0);
    EXPECT_EQ(stamp(done), doneStamp);
    // a//b has an empty segment between its slashes; the call throws Error and done's body stays
    // as it was.
    EXPECT_THROW(penlet::test::await(actions.rename(u"job"_s, u"a//b"_s)), Error);
    EXPECT_EQ(body(done), u"#job/plans and `#work` in code"_s);

    // remove drops only the tag prefix. "#job/plans" becomes "#plans", keeping the child segment
    // as a tag, while "draft #job" loses the tag and its space, leaving "draft".
    EXPECT_EQ(penlet::test::await(actions.remove(u"job"_s)), 2);
    EXPECT_EQ(body(done), u"#plans and `#work` in code"_s);
    EXPECT_EQ(body(open), u"draft"_s);
    unregister();
}

} // namespace
} // namespace penlet::tags::test
