#pragma once

#include "FakeBackend.h"

#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/Clock.h"
#include "core/common/Timers.h"
#include "core/crypto/SharedKey.h"
#include "core/store/EntryRecord.h"
#include "core/store/LocalDb.h"
#include "core/sync/RestClient.h"
#include "core/sync/SyncEngine.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace penlet::sync::test {

inline const QString USER = QStringLiteral("00000000-0000-4000-8000-0000000000aa");

// One device: a real local database in a temporary folder, the real engine, and the backend's
// tables in memory. Time moves only when the test moves it.
class EngineFixture : public ::testing::Test
{
protected:
    penlet::test::TempDir dir;
    bridge::SqlBridge bridge{dir.path()};
    bridge::DatabaseAdapter adapter{bridge};
    store::LocalDb localDb{adapter};
    FakeBackend backend;
    RestClient rest{backend, QStringLiteral("anon-key"), [] { return token(); }};
    ManualClock clock;
    ManualTimers timers{clock};
    QByteArray key = QByteArray(32, 'k');
    bool signedIn = true;
    SyncEngine engine{context()};

    // What the engine works with; a second engine on it is this device after a restart.
    SyncEngineContext context()
    {
        return SyncEngineContext{localDb, rest, [this] { return session(); }, [this] { return sharedKey(); },
                                 clock};
    }

    // The engine's key: the raw test bytes as the shared key object the application holds.
    crypto::SharedKey sharedKey() const { return crypto::shareKey(crypto::MasterKey::fromBytes(key)); }

    template <typename Fn> auto onDb(Fn fn)
    {
        const bridge::DatabaseHandle db = penlet::test::await(localDb.getDb());
        return penlet::test::await(db.job(std::move(fn)));
    }

    // A note written on this device a second later than anything before.
    QString createNote(const QString& text);
    void edit(const QString& id, const QString& text);
    std::optional<store::EntryRecord> row(const QString& id);
    QString text(const QString& id);
    // A backend row as another device would have pushed it.
    QJsonObject remoteRow(const QString& id, const QString& text, const QString& updatedAt) const;
    QJsonObject* remote(const QString& id);

private:
    static QCoro::Task<QString> token();
    QCoro::Task<std::optional<Session>> session();
};

} // namespace penlet::sync::test
