/*
 * Shared base for the settings tests, adding to the unlocked store from OpenStore. SetUp points
 * the UserRequests singleton's dialog and toast sinks at RecordingDialogs. It also loads the
 * feature switches, lets the theme follow the app settings, and swaps the settings-row writer for
 * one that appends each (key, value) to rowWrites, with a reader that finds nothing. context()
 * bundles these into a SettingsContext whose sign-out action asks first and then only counts
 * signOuts. TearDown detaches the sinks from the singleton before the fixture's RecordingDialogs
 * goes away.
 */
#pragma once

#include "core/editing/EntryPipeline.h"
#include "core/shell/FeatureSwitches.h"
#include "core/shell/UserRequests.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntrySave.h"
#include "core/sync/EntryObservers.h"
#include "support/OpenStore.h"
#include "ui/settings/SettingsBody.h"
#include "ui/settings/SignOutFlow.h"
#include "ui/theme/ThemeService.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QThreadPool>

namespace penlet::ui::test {

// Answers every dialog with `answer` and remembers the requests; keeps toasts.
struct RecordingDialogs : shell::DialogSink, shell::ToastSink
{
    QList<shell::DialogRequest> asked;
    QList<shell::Toast> toasts;
    bool answer = true;
    void showDialog(quint64, const shell::DialogRequest& request, std::function<void(bool)> reply) override
    {
        asked.append(request);
        // Alert dialogs are always answered true, and only questions get the configurable answer.
        reply(request.alert ? true : answer);
    }
    void showToast(const shell::Toast& toast) override { toasts.append(toast); }
};

// An unlocked store, the feature switches, the theme following the synced settings, and what
// the screen is given; the settings rows the store writes are recorded.
class SettingsFixture : public penlet::test::OpenStore
{
protected:
    QThreadPool pool;
    shell::FeatureSwitches features{preferences, clock};
    ThemeService theme{preferences};
    sync::EntryObservers observers;
    RecordingDialogs dialogs;
    // Writes are kept in the order they were made, so a key written twice appears twice and its
    // last write is the current value.
    QList<QPair<QString, QString>> rowWrites;
    int signOuts = 0;

    void SetUp() override
    {
        OpenStore::SetUp();
        shell::UserRequests::instance().setDialogSink(&dialogs);
        shell::UserRequests::instance().setToastSink(&dialogs);
        features.load();
        // Refused switch changes go through shell::alert, so they reach RecordingDialogs as
        // requests marked alert.
        features.setAlert([](const QString& title, const QString& message) { shell::alert(message, title); });
        theme.followSettings(app);
        // The first callback writes a row and the second reads one. Here the reader always yields
        // nullopt, so nothing is ever read back from the rows.
        app.setSettingsRows({[this](QString key, QString value) -> QCoro::Task<void> {
                                 rowWrites.append({key, value});
                                 co_return;
                             },
                             [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }});
    }
    void TearDown() override
    {
        // The singleton outlives the fixture, so the sinks are cleared before dialogs is
        // destroyed.
        shell::UserRequests::instance().setDialogSink(nullptr);
        shell::UserRequests::instance().setToastSink(nullptr);
    }

    // Both contexts are built fresh on each call from the fixture's members.
    TransferContext transfer() { return {localDb, app, changes, clock, pool}; }
    editing::EntryPipelineContext pipelineContext() { return {localDb, app, observers, changes, clock, timers}; }

    SettingsContext context()
    {
        return SettingsContext{app,
                               features,
                               theme,
                               transfer(),
                               nullptr,
                               [] { return QStringLiteral("ada@example.org"); },
                               [this] {
                                   // Sign-out runs the real confirmation flow, but the final step
                                   // only counts calls, so a test can tell a confirmed sign-out
                                   // from a cancelled one.
                                   askAndSignOut(localDb, [this]() -> QCoro::Task<void> {
                                       ++signOuts;
                                       co_return;
                                   });
                               }};
    }

    QString addEntry(const QString& type, const QString& body, std::optional<QString> date = std::nullopt)
    {
        const QByteArray key = keyBytes;
        ManualClock* c = &clock;
        // This works like the search fixture's add, except that the caller chooses the date for
        // any type.
        const QString id = onDb([=](bridge::Connection& db) {
            const store::EntryRecord entry = store::createEntry(db, *c, date, type, key);
            store::saveEntryBody(db, *c, entry.id, body, key);
            return entry.id;
        });
        // Each entry is one simulated second after the previous one, which gives the "newest edit
        // first" order the list tests rely on.
        clock.advanceMs(1000);
        return id;
    }
};

} // namespace penlet::ui::test
