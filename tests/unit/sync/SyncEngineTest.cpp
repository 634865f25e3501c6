/*
 * Exercises the sync engine against the fixture's backend double, fake clock and local database.
 * Each test seeds local rows through createNote and edit, or remote rows through
 * backend.entries(). It then runs pushDirtyEntries, pullRemoteEntries, flushPendingDeletions or
 * fullSync and checks both the local row (status, stamps, text) and what the backend received.
 * Time moves only through clock.advanceMs. The backend hooks (intercept, holdIf, answerLater,
 * missingColumns) inject refusals, delays and edits that land between the engine's reads and its
 * writes.
 */
#include "EngineFixture.h"

#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/SettingsRows.h"
#include "core/store/SyncBookkeeping.h"

namespace penlet::sync::test {
namespace {

using penlet::test::await;

class SyncEngineTest : public EngineFixture
{
protected:
    // Returns the pull watermark, which the engine keeps in the entries_pulled_at setting, read
    // through onDb like every other database access in these tests.
    std::optional<QString> mark()
    {
        return onDb([](bridge::Connection& db) {
            return store::getSetting(db, QStringLiteral("entries_pulled_at"));
        });
    }
    // Dereferences row(id) without a check, so callers must pass an id that has a local row.
    QString status(const QString& id) { return row(id)->syncStatus; }
};

TEST_F(SyncEngineTest, WithoutASessionNothingTravels)
{
    createNote(QStringLiteral("local only"));
    onDb([](bridge::Connection& db) {
        // A queued deletion is seeded too, so the deletion flush is covered as well as push and
        // pull.
        db.run(QStringLiteral("INSERT INTO pending_deletions VALUES ('gone', '2024-01-01T00:00:00.000Z')"));
    });
    // Signing out only after seeding means the local work is ready to go; each entry point must
    // then return an empty result instead of throwing, with no request reaching the backend.
    signedIn = false;
    const FullSyncResult result = await(engine.fullSync());
    EXPECT_EQ(result.pushed, 0);
    EXPECT_EQ(result.pulled, 0);
    EXPECT_EQ(result.conflictCount, 0);
    EXPECT_TRUE(backend.requests.isEmpty());
    EXPECT_EQ(await(engine.flushPendingDeletions()), 0);
    EXPECT_TRUE(await(engine.pullRemoteEntries()).outcomes.isEmpty());
}

TEST_F(SyncEngineTest, OwnEchoIsRecognisedForFiveSeconds)
{
    const QString id = createNote(QStringLiteral("mine"));
    EXPECT_EQ(await(engine.pushDirtyEntries()), 1);
    const QString pushed = row(id)->updatedAt;
    // Offsets are measured from the push, and the loop advances by the difference: steps of 0,
    // 4999 and 1 ms. The echo therefore holds at 4999 ms and ends exactly at 5000 ms.
    const struct
    {
        qint64 afterMs;
        bool echo;
    } cases[] = {{0, true}, {4999, true}, {5000, false}};
    qint64 elapsed = 0;
    for (const auto& c : cases) {
        clock.advanceMs(c.afterMs - elapsed);
        elapsed = c.afterMs;
        EXPECT_EQ(engine.wasRecentlyPushed(id, pushed), c.echo) << c.afterMs;
        // A different stamp for the same id never counts as an echo, even inside the window.
        EXPECT_FALSE(engine.wasRecentlyPushed(id, QStringLiteral("2000-01-01T00:00:00.000Z")));
    }
}

TEST_F(SyncEngineTest, ABackendWithoutAColumnIsWrittenWithoutIt)
{
    // The backend refuses any write that names icon, so the engine has to learn from the refusal
    // and resend without the column.
    backend.missingColumns = {QStringLiteral("icon")};
    const QString first = createNote(QStringLiteral("one"));
    EXPECT_EQ(await(engine.pushDirtyEntries()), 1);
    EXPECT_EQ(backend.countRequests("POST", QStringLiteral("encrypted_entries")),
              2); // refused once, naming it
    EXPECT_FALSE(remote(first)->contains(QStringLiteral("icon")));
    EXPECT_EQ(status(first), QStringLiteral("synced"));

    // Known absent from then on, for inserts and updates alike.
    createNote(QStringLiteral("two"));
    edit(first, QStringLiteral("one, edited"));
    // One insert and one update: the POST total rises from 2 to 3 and one PATCH appears, so
    // neither write was refused and retried.
    EXPECT_EQ(await(engine.pushDirtyEntries()), 2);
    EXPECT_EQ(backend.countRequests("POST", QStringLiteral("encrypted_entries")), 3);
    EXPECT_EQ(backend.countRequests("PATCH", QStringLiteral("encrypted_entries")), 1);

    // Until the scheduler restarts and the flags are probed again.
    engine.resetColumnAwareCache();
    edit(first, QStringLiteral("one, again"));
    EXPECT_EQ(await(engine.pushDirtyEntries()), 1);
    // After the reset the PATCH count goes from 1 to 3: the update first names icon again, is
    // refused, and is resent without it.
    EXPECT_EQ(backend.countRequests("PATCH", QStringLiteral("encrypted_entries")), 3);
    EXPECT_EQ(text(first), QStringLiteral("one, again"));
}

TEST_F(SyncEngineTest, TheWatermarkPassesEveryFetchedRow)
{
    const QString own = createNote(QStringLiteral("pushed here"));
    await(engine.pushDirtyEntries());
    const QString ownStamp = row(own)->updatedAt;
    const QString later = QStringLiteral("2030-01-01T00:00:00.000Z");
    const QString other = QStringLiteral("33333333-3333-4333-8333-333333333333");
    // Another device's row, stamped later than our own push, so it is the newest row the next
    // fetch returns.
    backend.entries().append(remoteRow(other, QStringLiteral("from elsewhere"), later));

    // Our own row is skipped as an echo and the mark still passes it.
    PullResult pull = await(engine.pullRemoteEntries());
    // The fetch returns both rows. Only the other device's row is pulled and reported, while the
    // watermark still advances to the latest fetched stamp.
    EXPECT_EQ(pull.pulled, 1);
    EXPECT_EQ(pull.outcomes.size(), 1);
    EXPECT_EQ(mark(), later);

    // Nothing newer: nothing fetched, the setting left as it is.
    const auto before = onDb([](bridge::Connection& db) {
        return db.first(QStringLiteral("SELECT * FROM app_settings WHERE key = 'entries_pulled_at'"));
    });
    EXPECT_EQ(await(engine.pullRemoteEntries()).pulled, 0);
    // Comparing the whole settings row rather than its value checks that the setting was not
    // rewritten at all, not even with the same value.
    EXPECT_EQ(onDb([](bridge::Connection& db) {
                  return db.first(
                      QStringLiteral("SELECT * FROM app_settings WHERE key = 'entries_pulled_at'"));
              }),
              before);

    // An explicit mark overrides the stored one; the watermark never moves back.
    const QString older = QStringLiteral("44444444-4444-4444-8444-444444444444");
    backend.entries().append(
        remoteRow(older, QStringLiteral("older"), QStringLiteral("2025-01-01T00:00:00.000Z")));
    // With ownStamp as the explicit mark, the older entry is fetched and applied. The stored mark
    // stays at later because it only moves forward.
    pull = await(engine.pullRemoteEntries(ownStamp));
    EXPECT_EQ(pull.pulled, 1);
    EXPECT_EQ(text(older), QStringLiteral("older"));
    EXPECT_EQ(mark(), later);

    // The watermarks are this device's own: a dirty one is marked synced, never sent.
    onDb([this](bridge::Connection& db) {
        // Writing the watermark locally makes it a dirty setting; the push has to clear that flag
        // without uploading it.
        store::setSetting(db, clock, QStringLiteral("entries_pulled_at"), QStringLiteral("x"));
    });
    EXPECT_EQ(await(engine.pushDirtySettings()), 0);
    EXPECT_EQ(backend.countRequests("POST", QStringLiteral("app_settings")), 0);
    EXPECT_TRUE(onDb([](bridge::Connection& db) { return store::getDirtySettings(db); }).isEmpty());
}

TEST_F(SyncEngineTest, PendingDeletionsStopOnlyForTheNetwork)
{
    // Three outcomes for the DELETE request: the backend's normal answer, a 403 refusal, and an
    // empty response standing for no connection.
    const struct
    {
        const char* name;
        std::optional<HttpResponse> answer; // none: the backend's normal answer
        bool syncFails;
        bool stillQueued;
    } cases[] = {
        {"deleted", std::nullopt, false, false},
        {"refused",
         jsonResponse(403, QJsonObject{{QStringLiteral("message"), QStringLiteral("permission denied")}}),
         false, true},
        {"offline", HttpResponse{}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = createNote(QStringLiteral("short-lived"));
        await(engine.pushDirtyEntries());
        // Deleting permanently queues the id in pending_deletions while its remote row still
        // exists.
        onDb([this, id](bridge::Connection& db) { store::permanentlyDeleteEntry(db, clock, id); });
        // Only DELETE requests get the case's answer; returning nullopt leaves every other request
        // to the backend's normal handling.
        backend.intercept = [&c](const HttpRequest& request) -> std::optional<HttpResponse> {
            return request.method == "DELETE" ? c.answer : std::nullopt;
        };
        bool failed = false;
        try {
            await(engine.fullSync());
        } catch (const std::exception& e) {
            failed = true;
            // Only the offline case throws, and its message must be recognised as a network error.
            EXPECT_TRUE(isNetworkError(QString::fromUtf8(e.what())));
        }
        EXPECT_EQ(failed, c.syncFails);
        const QStringList queued =
            onDb([](bridge::Connection& db) { return store::getPendingDeletionIds(db); });
        EXPECT_EQ(queued.contains(id), c.stillQueued);
        // The remote row survives exactly when the deletion stayed queued, so a refusal keeps both
        // until a later flush.
        EXPECT_EQ(remote(id) != nullptr, c.stillQueued);
        // Clearing the intercept and flushing empties the queue, so the next case starts clean.
        backend.intercept = nullptr;
        await(engine.flushPendingDeletions());
    }
}

TEST_F(SyncEngineTest, AnInsertThatCollidesIsRecovered)
{
    const struct
    {
        const char* name;
        std::function<QJsonObject(const store::EntryRecord&)> remoteOf;
        QString status;
        int patches;
    } cases[] = {
        {"our own earlier insert",
         [this](const store::EntryRecord& e) {
             // Same id, stamp, blob and nonce as the local row: the row our own earlier insert
             // would have left on the backend.
             QJsonObject r = remoteRow(e.id, QString(), e.updatedAt);
             r.insert(QStringLiteral("encrypted_blob"), e.encryptedBlob);
             r.insert(QStringLiteral("nonce"), e.nonce);
             return r;
         },
         QStringLiteral("synced"), 0},
        {"an older remote with the same text",
         [this](const store::EntryRecord& e) {
             return remoteRow(e.id, QStringLiteral("mine"), QStringLiteral("2000-01-01T00:00:00.000Z"));
         },
         QStringLiteral("synced"), 0},
        // Another device pulled our unacknowledged insert and edited it on a clock behind ours:
        // overwriting it would lose that edit.
        {"an older remote with another text",
         [this](const store::EntryRecord& e) {
             return remoteRow(e.id, QStringLiteral("edited elsewhere"),
                              QStringLiteral("2000-01-01T00:00:00.000Z"));
         },
         QStringLiteral("conflict"), 0},
        {"a newer remote with another text",
         [this](const store::EntryRecord& e) {
             return remoteRow(e.id, QStringLiteral("theirs"), QStringLiteral("2030-01-01T00:00:00.000Z"));
         },
         QStringLiteral("conflict"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case so the POST and PATCH counts below belong to this case
        // alone.
        backend.requests.clear();
        const QString id = createNote(QStringLiteral("mine"));
        backend.entries().append(c.remoteOf(*row(id)));
        // A recovered insert counts as one pushed entry; a conflict counts as none.
        EXPECT_EQ(await(engine.pushDirtyEntries()), c.status == u"synced" ? 1 : 0);
        EXPECT_EQ(status(id), c.status);
        // The single POST is the colliding insert. No case is resolved by PATCHing over the remote
        // row.
        EXPECT_EQ(backend.countRequests("POST", QStringLiteral("encrypted_entries")), 1);
        EXPECT_EQ(backend.countRequests("PATCH", QStringLiteral("encrypted_entries")), c.patches);
        // In a conflict the remote blob is left as it was, still differing from the local one.
        if (c.status == u"synced")
            EXPECT_EQ(text(id), QStringLiteral("mine"));
        else
            EXPECT_NE(remote(id)->value(QStringLiteral("encrypted_blob")).toString(), row(id)->encryptedBlob);
    }
}

// A long push records its acknowledgements in batches. Meanwhile a realtime pull may see the
// versions it already wrote, more than 5 s after they went out, and another device's newer write.
TEST_F(SyncEngineTest, APullDuringALongPushKnowsOurVersionsAndKeepsConflicts)
{
    const QString later = QStringLiteral("2030-01-01T00:00:00.000Z");
    const struct
    {
        const char* name;
        std::function<void(const QString&)> meanwhile;
        QString status;
        QString text;
    } cases[] = {
        {"our own version, edited again here",
         [this](const QString& id) { edit(id, QStringLiteral("mine, edited during the push")); },
         QStringLiteral("dirty"), QStringLiteral("mine, edited during the push")},
        {"another device's newer version",
         [&](const QString& id) { *remote(id) = remoteRow(id, QStringLiteral("theirs"), later); },
         QStringLiteral("conflict"), QStringLiteral("mine")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are emptied per case so rows from the previous case cannot collide with
        // these.
        onDb([](bridge::Connection& db) { db.run(QStringLiteral("DELETE FROM entries")); });
        backend.entries().clear();
        const QString first = createNote(QStringLiteral("mine"));
        const QString second = createNote(QStringLiteral("still going out"));
        const QString pushedStamp = row(first)->updatedAt;
        // holdIf matches any request whose body contains the second id, so only the second entry's
        // write is held.
        backend.holdIf = [&second](const HttpRequest& r) { return r.body.contains(second.toUtf8()); };
        auto pushing = engine.pushDirtyEntries();
        ASSERT_TRUE(backend.waitForHeld()); // the first is written, its acknowledgement not yet recorded

        // Moving past HOLD_MS ends the first entry's echo window. The pull must therefore
        // recognise our version from the local row rather than from the recent-push memory.
        clock.advanceMs(RecentlyPushed::HOLD_MS + 1000);
        c.meanwhile(first);
        const PullResult pull = await(engine.pullRemoteEntries(QString()));

        backend.holdIf = nullptr;
        // Clearing holdIf before release keeps any later write from being held again; the push
        // then finishes and reports both entries.
        backend.release();
        EXPECT_EQ(await(std::move(pushing)), 2);
        const store::EntryRecord after = *row(first);
        EXPECT_EQ(after.syncStatus, c.status);
        EXPECT_EQ(text(first), c.text);
        // baseUpdatedAt equals the stamp the push sent in both cases, so the late acknowledgement
        // was still recorded after the pull ran.
        EXPECT_EQ(after.baseUpdatedAt, pushedStamp);
        // Only the other device's version counts as pulled; our own version is not applied over
        // the local edit.
        EXPECT_EQ(pull.pulled, c.status == u"conflict" ? 1 : 0);
    }
}

// Rows read before a round trip may have changed by its end; a write decided on the old row must
// neither push it nor mark the newer edit synced.
TEST_F(SyncEngineTest, AnEditDuringThePushIsNeitherLostNorPushedStale)
{
    // Re-stamping: an edit on a clock behind the one that wrote its base, edited once more while
    // an earlier entry was being written.
    const QString ahead = QStringLiteral("2030-01-01T00:00:00.000Z");
    // A remote row from a device whose clock is ahead; after the pull, the local edit gets a stamp
    // behind it.
    const QString lagging = QStringLiteral("55555555-5555-4555-8555-555555555555");
    const QString earlier = createNote(QStringLiteral("goes first"));
    backend.entries().append(remoteRow(lagging, QStringLiteral("theirs"), ahead));
    await(engine.pullRemoteEntries());
    edit(lagging, QStringLiteral("mine"));
    // When the earlier entry's POST goes out, the lagging row is edited again, after the push read
    // it and before it is written.
    backend.intercept = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
        if (r.method == "POST" && r.body.contains(earlier.toUtf8()))
            edit(lagging, QStringLiteral("mine, again"));
        return std::nullopt;
    };
    await(engine.pushDirtyEntries());
    backend.intercept = nullptr;
    EXPECT_EQ(remote(lagging)->value(QStringLiteral("updated_at")).toString(),
              ahead); // nothing stale went out
    // The row stays dirty, so the second edit is not recorded as synced.
    EXPECT_EQ(row(lagging)->syncStatus, QStringLiteral("dirty"));
    // The next push sends it once, re-stamped past ahead and carrying the latest text.
    EXPECT_EQ(await(engine.pushDirtyEntries()), 1);
    EXPECT_EQ(row(lagging)->syncStatus, QStringLiteral("synced"));
    EXPECT_GT(remote(lagging)->value(QStringLiteral("updated_at")).toString(), ahead);
    EXPECT_EQ(text(lagging), QStringLiteral("mine, again"));

    // Fast-forward: another device saved the same words; an edit lands while its row is fetched.
    const QString id = createNote(QStringLiteral("draft"));
    await(engine.pushDirtyEntries());
    edit(id, QStringLiteral("same words"));
    *remote(id) = remoteRow(id, QStringLiteral("same words"), QStringLiteral("2029-01-01T00:00:00.000Z"));
    // The remote already holds the same words at a newer stamp, so the push may adopt it. The GET
    // for this id is the moment that adoption is decided, and the edit lands there.
    backend.intercept = [&](const HttpRequest& r) -> std::optional<HttpResponse> {
        if (r.method == "GET" && r.url.toString().contains(id))
            edit(id, QStringLiteral("same words, and more"));
        return std::nullopt;
    };
    await(engine.pushDirtyEntries());
    backend.intercept = nullptr;
    const store::EntryRecord after = *row(id);
    // Still dirty, with the newest text and its own stamp: the remote stamp was not taken over for
    // a row that changed meanwhile.
    EXPECT_EQ(after.syncStatus, QStringLiteral("dirty"));
    EXPECT_EQ(text(id), QStringLiteral("same words, and more"));
    EXPECT_NE(after.updatedAt, QStringLiteral("2029-01-01T00:00:00.000Z"));
}

TEST_F(SyncEngineTest, AnEditOnALaggingClockStillReadsAsNewer)
{
    // Another device with a clock far ahead wrote the version this edit builds on.
    const QString id = QStringLiteral("55555555-5555-4555-8555-555555555555");
    const QString ahead = QStringLiteral("2030-01-01T00:00:00.000Z");
    backend.entries().append(remoteRow(id, QStringLiteral("theirs"), ahead));
    await(engine.pullRemoteEntries());
    edit(id, QStringLiteral("mine, later but on a slow clock"));
    // Precondition: the local edit's stamp sorts before the remote version it builds on.
    ASSERT_LT(row(id)->updatedAt, ahead);

    EXPECT_EQ(await(engine.pushDirtyEntries()), 1);
    const store::EntryRecord pushed = *row(id);
    EXPECT_EQ(pushed.syncStatus, QStringLiteral("synced"));
    // The push re-stamps the edit one millisecond past the base it built on (ahead plus 1 ms), so
    // every device reads it as newer.
    EXPECT_EQ(pushed.updatedAt, QStringLiteral("2030-01-01T00:00:00.001Z"));
    EXPECT_EQ(remote(id)->value(QStringLiteral("updated_at")).toString(), pushed.updatedAt);
}

TEST_F(SyncEngineTest, AStampTakenLongBeforeThePushIsRenewed)
{
    // Written offline (or on a clock that is off): pushed with its old stamp it would land behind
    // the watermarks other devices already hold.
    const QString fresh = createNote(QStringLiteral("written just now"));
    const QString old = createNote(QStringLiteral("written an hour ago"));
    const QString freshStamp = row(fresh)->updatedAt;
    onDb([old](bridge::Connection& db) {
        // Backdates one row's stamp directly in the database while it stays dirty.
        db.run(QStringLiteral("UPDATE entries SET updated_at = '2024-05-14T11:00:00.000Z' WHERE id = ?"),
               {old});
    });
    EXPECT_EQ(await(engine.pushDirtyEntries()), 2);
    // The fresh row keeps its stamp; only the old one is replaced with the clock's current time,
    // locally and on the backend alike.
    EXPECT_EQ(row(fresh)->updatedAt, freshStamp);
    EXPECT_EQ(row(old)->updatedAt, nowIso(clock));
    EXPECT_EQ(remote(old)->value(QStringLiteral("updated_at")).toString(), nowIso(clock));
    EXPECT_EQ(status(old), QStringLiteral("synced"));
}

TEST_F(SyncEngineTest, ARowThatLandsBehindTheWatermarkIsStillPulledAndNothingTwice)
{
    const QString first = QStringLiteral("66666666-6666-4666-8666-666666666666");
    const QString late = QStringLiteral("77777777-7777-4777-8777-777777777777");
    backend.entries().append(
        remoteRow(first, QStringLiteral("first"), QStringLiteral("2024-05-14T12:00:00.000Z")));
    // The first pull leaves the watermark at first's stamp.
    EXPECT_EQ(await(engine.pullRemoteEntries()).pulled, 1);
    // Edited here since: applied a second time, the fetched-again row would be decided anew.
    edit(first, QStringLiteral("first, edited here"));

    // Stamped a minute before the watermark, it reached the backend only now.
    backend.entries().append(
        remoteRow(late, QStringLiteral("late"), QStringLiteral("2024-05-14T11:59:00.000Z")));
    // The late row is stamped a minute before the watermark and is still fetched. first comes back
    // in the same overlap, is not applied again, and keeps its local edit dirty.
    const PullResult pull = await(engine.pullRemoteEntries());
    EXPECT_EQ(pull.pulled, 1);
    EXPECT_EQ(pull.outcomes.size(), 1);
    EXPECT_EQ(text(late), QStringLiteral("late"));
    EXPECT_EQ(status(first), QStringLiteral("dirty"));
    // The watermark stays put because the only new row is older than it.
    EXPECT_EQ(mark(), QStringLiteral("2024-05-14T12:00:00.000Z"));
}

TEST_F(SyncEngineTest, TheOverlapSendsBodiesOnlyForVersionsThisDeviceLacks)
{
    const QString held = QStringLiteral("a1111111-1111-4111-8111-111111111111");
    const QString editedHere = QStringLiteral("a2222222-2222-4222-8222-222222222222");
    const QString changedElsewhere = QStringLiteral("a3333333-3333-4333-8333-333333333333");
    const QString late = QStringLiteral("a4444444-4444-4444-8444-444444444444");
    const QString newest = QStringLiteral("a5555555-5555-4555-8555-555555555555");
    // Four rows stamped within two minutes, the newest last, so the watermark ends at newest.
    backend.entries() = {
        remoteRow(held, QStringLiteral("held"), QStringLiteral("2024-05-14T11:58:00.000Z")),
        remoteRow(editedHere, QStringLiteral("b"), QStringLiteral("2024-05-14T11:59:00.000Z")),
        remoteRow(changedElsewhere, QStringLiteral("c"), QStringLiteral("2024-05-14T11:59:30.000Z")),
        remoteRow(newest, QStringLiteral("newest"), QStringLiteral("2024-05-14T12:00:00.000Z"))};
    // All four are pulled, and editedHere is then edited locally.
    EXPECT_EQ(await(engine.pullRemoteEntries()).pulled, 4);
    edit(editedHere, QStringLiteral("b, edited here"));
    // Another device changed one row and wrote another, both stamped before the watermark; they
    // reach the backend only now.
    *remote(changedElsewhere) = remoteRow(changedElsewhere, QStringLiteral("c, changed elsewhere"),
                                          QStringLiteral("2024-05-14T11:59:45.000Z"));
    backend.entries().append(
        remoteRow(late, QStringLiteral("late"), QStringLiteral("2024-05-14T11:59:50.000Z")));

    // Restarted, the device remembers nothing of its pulls: its rows tell what it holds.
    SyncEngine restarted{context()};
    // The restarted engine holds no record of earlier pulls, so body counts start from zero.
    backend.bodiesSent = 0;
    const PullResult pull = await(restarted.pullRemoteEntries());
    // Two bodies go out, for the changed version and the late row. held, editedHere and newest
    // match what the local rows already hold, so they travel without bodies.
    EXPECT_EQ(backend.bodiesSent, 2);
    EXPECT_EQ(pull.pulled, 2);
    EXPECT_EQ(text(changedElsewhere), QStringLiteral("c, changed elsewhere"));
    EXPECT_EQ(text(late), QStringLiteral("late"));
    // The local edit survives the overlap and stays dirty.
    EXPECT_EQ(text(editedHere), QStringLiteral("b, edited here"));
    EXPECT_EQ(status(editedHere), QStringLiteral("dirty"));
    EXPECT_EQ(mark(), QStringLiteral("2024-05-14T12:00:00.000Z"));

    // Idle: the overlap is listed again, and no body travels.
    backend.bodiesSent = 0;
    // A second pull lists the same overlap again and finds every version already held.
    EXPECT_EQ(await(restarted.pullRemoteEntries()).pulled, 0);
    EXPECT_EQ(backend.bodiesSent, 0);
}

TEST_F(SyncEngineTest, ManyEntriesGoOutTogetherAfterTheColumnProbe)
{
    // answerLater delays replies so that several writes can be outstanding at once.
    backend.answerLater = true;
    backend.missingColumns = {QStringLiteral("icon")};
    QStringList ids; // more than one database job's worth of acknowledgements
    for (int i = 0; i < 250; ++i)
        ids.append(createNote(QStringLiteral("note %1").arg(i)));
    EXPECT_EQ(await(engine.pushDirtyEntries()), 250);
    // Only the first write is refused for the missing column: it went alone.
    EXPECT_EQ(backend.countRequests("POST", QStringLiteral("encrypted_entries")), 251);
    // Writes overlapped, more than one in flight but never more than six.
    EXPECT_GT(backend.mostInFlight, 1);
    EXPECT_LE(backend.mostInFlight, 6);
    for (const QString& id : ids)
        ASSERT_EQ(status(id), QStringLiteral("synced")) << id.toStdString();
}

TEST_F(SyncEngineTest, AnEntryRefusedAmongOthersInFlightLeavesTheirsRecorded)
{
    backend.answerLater = true;
    QStringList ids;
    for (int i = 0; i < 10; ++i)
        ids.append(createNote(QStringLiteral("note %1").arg(i)));
    const QString refused = ids.at(3);
    // Only the fourth entry's POST fails with a 500; every other request is answered normally.
    backend.intercept = [&refused](const HttpRequest& request) -> std::optional<HttpResponse> {
        if (request.method == "POST" && request.body.contains(refused.toUtf8()))
            return jsonResponse(500, QJsonObject{{QStringLiteral("message"), QStringLiteral("boom")}});
        return std::nullopt;
    };
    try {
        await(engine.pushDirtyEntries());
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const std::exception& e) {
        // The backend's message comes through as the exception's text.
        EXPECT_STREQ(e.what(), "boom");
    }
    // Marked synced exactly where the backend holds the write.
    EXPECT_EQ(remote(refused), nullptr);
    EXPECT_NE(remote(ids.at(4)), nullptr); // in flight beside the refused one
    int unsent = 0;
    for (const QString& id : ids) {
        // For every id, synced status and remote presence must agree: nothing the backend holds is
        // left dirty, and nothing it lacks is marked synced.
        EXPECT_EQ(status(id) == u"synced", remote(id) != nullptr) << id.toStdString();
        unsent += remote(id) == nullptr ? 1 : 0;
    }

    // The next push sends the rest once each and nothing that already went.
    backend.intercept = nullptr;
    const int before = backend.countRequests("POST", QStringLiteral("encrypted_entries"));
    // The retry sends exactly the unsent entries, one POST each, and nothing already written.
    EXPECT_EQ(await(engine.pushDirtyEntries()), unsent);
    EXPECT_EQ(backend.countRequests("POST", QStringLiteral("encrypted_entries")), before + unsent);
    for (const QString& id : ids)
        EXPECT_EQ(status(id), QStringLiteral("synced"));
}

TEST_F(SyncEngineTest, ABodyStillInTheClearIsEncryptedBeforeItIsPushed)
{
    // A database carried over from the plaintext layout, opened with the key already held.
    const QString id = createNote(QStringLiteral("old words"));
    onDb([id](bridge::Connection& db) {
        // Puts the words back in the clear, with the PLAINTEXT nonce and a dirty status, the way
        // the older layout stored them.
        db.run(QStringLiteral("UPDATE entries SET encrypted_blob = 'private words', nonce = 'PLAINTEXT', "
                              "sync_status = 'dirty' WHERE id = ?"),
               {id});
    });
    EXPECT_EQ(await(engine.pushDirtyEntries()), 1);
    const QJsonObject* pushed = remote(id);
    ASSERT_TRUE(pushed);
    // The pushed row carries a real nonce and no clear words, and the local row decrypts with the
    // fixture's key to the original text.
    EXPECT_NE(pushed->value(QStringLiteral("nonce")).toString(), QStringLiteral("PLAINTEXT"));
    EXPECT_FALSE(
        pushed->value(QStringLiteral("encrypted_blob")).toString().contains(QStringLiteral("private")));
    EXPECT_EQ(store::readEntryContent(*row(id), key), QStringLiteral("private words"));
}

} // namespace
} // namespace penlet::sync::test
