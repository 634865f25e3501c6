#pragma once

#include "core/account/AuthState.h"
#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/common/Clock.h"
#include "core/keys/KeyStore.h"
#include "core/keys/QtKeychainStore.h"
#include "core/shell/AppStore.h"
#include "core/shell/JsonPreferenceStorage.h"
#include "core/shell/LaunchConfig.h"
#include "core/store/LocalDb.h"
#include "core/sync/BackendClient.h"

#include <QThreadPool>

#include <memory>

namespace penlet::cli {

// Everything one command needs, wired the way the application wires it: the same data folder,
// preference storage, credential store, backend and rules.
class CliSession
{
public:
    explicit CliSession(const shell::LaunchConfig& config, const Clock& clock = systemClock());

    shell::LaunchConfig config;
    shell::JsonPreferenceStorage preferences;
    sync::BackendClient backend;
    bridge::SqlBridge bridge;
    bridge::DatabaseAdapter adapter;
    store::LocalDb localDb;
    shell::AppStore app;
    keys::QtKeychainStore credentials;
    keys::KeyStore keyStore;
    account::AuthState auth;
    QThreadPool pool;
};

} // namespace penlet::cli
