#pragma once

#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/DatabaseHandle.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/Clock.h"
#include "core/common/MemoryPreferenceStorage.h"
#include "core/common/Timers.h"
#include "core/editing/EntryPipeline.h"
#include "core/shell/AppStore.h"
#include "core/store/EntryChangeFeed.h"
#include "core/store/LocalDb.h"
#include "core/sync/EntryObservers.h"
#include "ui/theme/ThemeService.h"

#include <QByteArray>
#include <QString>

namespace penlet::bench {

// 32 random bytes for a master key (libsodium is initialised on the way).
QByteArray randomMasterKey();

// What a signed-in, unlocked session holds for the widgets, without a server or a window: the
// preferences in memory, the theme, the database in `folder` opened and migrated, the master key
// set, the change feed and the entry observers. A benchmark seeds `folder` first if it wants a
// ready database, then builds its widgets over context().
struct SignedInProfile
{
    SignedInProfile(const QString& folder, const QByteArray& masterKey);

    editing::EntryPipelineContext context(const Clock& clock = systemClock());

    const QByteArray key;
    MemoryPreferenceStorage preferences;
    ui::ThemeService theme{preferences};
    bridge::SqlBridge sqlBridge;
    bridge::DatabaseAdapter adapter{sqlBridge};
    store::LocalDb localDb{adapter};
    shell::AppStore app{preferences};
    store::EntryChangeFeed changes;
    sync::EntryObservers observers;
    bridge::DatabaseHandle db;
};

} // namespace penlet::bench
