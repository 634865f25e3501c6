#pragma once

#include "core/shell/Location.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class QAction;

namespace penlet {
class Clock;
class PreferenceStorage;
namespace session {
class AppSession;
}
namespace shell {
class PaneLayoutStore;
} // namespace shell
} // namespace penlet

namespace penlet::ui {

class AppRouter;
class DialogHost;
class ExportFlow;
class ImportSheet;
class MainWindow;
class RootFrame;
class ThemeService;
class ToastHost;

// Everything a reload tears down and builds again inside the one window: theme service, frame,
// the router between the signed-out screens and the frame, toast and dialog hosts. Destroying it
// flushes pending saves first.
class AppInterface : public QObject
{
    Q_OBJECT

public:
    // The frame alone, over the given preferences (no account behind it).
    AppInterface(MainWindow& window, PreferenceStorage& storage, Clock& clock);
    // The application: starts the session (stored session and key, feature switches) and routes
    // between the signed-out screens and the frame. The session outlives the interface. A reload
    // passes the location shown before it, so the user stays where they were (the route rules
    // still have the last word).
    AppInterface(MainWindow& window, session::AppSession& session, Clock& clock, const shell::Location& resumeAt = {});
    ~AppInterface() override;

    ThemeService& theme() { return *m_theme; }
    shell::PaneLayoutStore& panes() { return *m_panes; }
    RootFrame& frame() { return *m_frame; }
    AppRouter& router() { return *m_router; }
    ToastHost& toasts() { return *m_toasts; }
    DialogHost& dialogs() { return *m_dialogs; }

    // Writes whatever is waiting on a timer (pane widths; later the editor's save).
    void flush();

    // Asks first, then signs out: the local database is emptied, the stored key deleted and the
    // session removed; the route rules then show the welcome screen.
    QCoro::Task<void> signOut();

protected:
    // Follows the window's visibility for the sync controller (shown again: sync at once).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(PreferenceStorage& storage, Clock& clock, const shell::Location& resumeAt = {});
    void addSignOutAction();
    void addNewEntryAction();
    void addTransferActions();
    void addSettings();

    MainWindow& m_window;
    session::AppSession* m_session = nullptr;
    std::unique_ptr<ThemeService> m_theme;
    std::unique_ptr<shell::PaneLayoutStore> m_panes;
    RootFrame* m_frame = nullptr;
    AppRouter* m_router = nullptr;
    ToastHost* m_toasts = nullptr;
    DialogHost* m_dialogs = nullptr;
    QPointer<QAction> m_signOut;
    QPointer<QAction> m_newEntry;
    QPointer<QAction> m_signOutSeparator;
    QPointer<QAction> m_import;
    QPointer<QAction> m_export;
    QPointer<QAction> m_transferSeparator;
    QPointer<QAction> m_settings;
    std::unique_ptr<ExportFlow> m_exportFlow;
    QPointer<ImportSheet> m_importSheet;
    bool m_windowVisible = false;
};

} // namespace penlet::ui
