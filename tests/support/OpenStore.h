#pragma once

#include "core/bridge/Connection.h"
#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/common/Timers.h"
#include "core/crypto/MasterKey.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/LocalDb.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace penlet::test {

// What an unlocked session gives the views: a real database in a temporary folder, opened and
// marked ready in the application store, the master key held, the change feed, and time that
// moves only when the test moves it.
class OpenStore : public ::testing::Test
{
protected:
    // Declared first: jobs still queued when the database goes may read the clock.
    ManualClock clock;
    TempDir dir;
    bridge::SqlBridge bridge{dir.path()};
    bridge::DatabaseAdapter adapter{bridge};
    store::LocalDb localDb{adapter};
    MemoryPreferenceStorage preferences;
    shell::AppStore app{preferences};
    store::EntryChangeFeed changes;
    ManualTimers timers{clock};
    const QByteArray keyBytes = QByteArray(32, '\x11');

    void SetUp() override
    {
        await(app.initDb(localDb));
        app.setMasterKey(crypto::MasterKey::fromBytes(keyBytes));
    }

    template <typename Fn> auto onDb(Fn fn)
    {
        const bridge::DatabaseHandle db = await(localDb.getDb());
        return await(db.job(std::move(fn)));
    }
};

} // namespace penlet::test
