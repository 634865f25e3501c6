#pragma once

// One start of the windowed application against a real penlet-server, for the suites that drive
// it end to end (the executable runs inside tests/support/with-secret-service).

#include "core/bridge/Connection.h"
#include "core/keys/MasterKeySetup.h"
#include "core/session/AppSession.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "support/Await.h"
#include "support/ServerProcess.h"
#include "ui/entry/MainPanel.h"
#include "ui/frame/AppInterface.h"
#include "ui/frame/AppRouter.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/RootFrame.h"
#include "ui/frame/ThreePaneLayout.h"
#include "ui/lists/EntryListPane.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace penlet::ui {

using namespace Qt::StringLiterals;
using test::await;

const QString PASSPHRASE = u"Quiet-Harbour-Lantern-42"_s;

// One start of the application over a data folder: the session and the interface in the window.
struct AppStart
{
    AppStart(const test::ServerProcess& server, const QString& dataDir, MainWindow& window)
    {
        shell::LaunchConfig config;
        config.databaseDir = dataDir;
        config.preferencesFile = dataDir + u"/preferences.json"_s;
        config.backendUrl = QUrl(u"http://127.0.0.1:%1"_s.arg(server.port()));
        config.backendKey = QString::fromStdString(server.key());
        session = std::make_unique<penlet::session::AppSession>(config);
        app = std::make_unique<AppInterface>(window, *session, systemClock());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !session->auth.loading(); }, 20000));
    }
    ~AppStart()
    {
        app.reset();
        await(session->shutDown());
        session.reset();
    }

    // Signs in with the e-mailed code and sets up the master key, as a newcomer does.
    void signUp(const test::ServerProcess& server, const QString& email)
    {
        EXPECT_FALSE(await(session->auth.requestOtp(email)).has_value());
        const QString code = QString::fromStdString(server.latestCode(email.toStdString()));
        EXPECT_FALSE(await(session->auth.verifyOtp(email, code)).has_value());
        keys::MasterKeyState firstTime;
        firstTime.kind = keys::MasterKeyState::Kind::FirstTime;
        // These suites start after the recovery phrase: it counts as confirmed, so the journal opens
        // as soon as the key is held.
        keys::MasterKeySubmitContext context = session->masterKeyContext();
        context.markRecoveryPending = nullptr;
        const keys::MasterKeySubmitResult result =
            await(keys::submitMasterKey(context, firstTime, PASSPHRASE, PASSPHRASE));
        EXPECT_FALSE(result.error.has_value());
    }

    void go(const QString& location) { app->router().navigate(shell::Location::parse(location)); }
    RootFrame& frame() { return app->frame(); }
    EntryListPane* list() { return frame().threePane()->listPane(); }
    MainPanel* panel() { return frame().threePane()->mainPanel(); }

    template <typename Fn> auto onDb(Fn fn)
    {
        const bridge::DatabaseHandle db = await(session->localDb.getDb());
        return await(db.job(std::move(fn)));
    }

    QString body(const QString& id)
    {
        const crypto::SharedKey key = session->app.sharedMasterKey();
        return onDb([id, key](bridge::Connection& c) {
            const auto row = store::getEntryById(c, id);
            return row ? store::readEntryContent(*row, key->view()) : QString();
        });
    }

    QString syncStatus(const QString& id)
    {
        return onDb([id](bridge::Connection& c) {
            const auto row = store::getEntryById(c, id);
            return row ? row->syncStatus : QString();
        });
    }

    std::unique_ptr<penlet::session::AppSession> session;
    std::unique_ptr<AppInterface> app;
};

} // namespace penlet::ui
