/*
 * Builds and tears down the window's content for one run of the interface: theme service, pane
 * layout store, root frame, router, toast and dialog hosts. The session constructor also binds the
 * frame and its panes to the session's stores, inserts File-menu actions whose enabled state
 * follows the auth and master-key flags, installs the settings screen, and watches the window's
 * visibility. It flushes pending saves on hide, minimise and sign-out, and again at the start of
 * destruction. The destructor removes the actions and hosts it added, then takes back the router
 * if it is still the central widget.
 */
#include "ui/frame/AppInterface.h"

#include "core/common/Error.h"
#include "core/common/Timers.h"
#include "core/editing/EntryPipeline.h"
#include "core/keys/PassphraseCheck.h"
#include "core/session/AppSession.h"
#include "core/shell/PaneLayoutStore.h"
#include "core/shell/UserRequests.h"
#include "ui/common/DialogHost.h"
#include "ui/common/ToastHost.h"
#include "ui/frame/AppRouter.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/RootFrame.h"
#include "ui/lists/EntryListPane.h"
#include "ui/navigation/NavigationPane.h"
#include "ui/search/InstallSearchPalette.h"
#include "ui/settings/InstallSettings.h"
#include "ui/settings/SignOutFlow.h"
#include "ui/theme/ThemeService.h"
#include "ui/transfer/ExportFlow.h"
#include "ui/transfer/ImportSheet.h"

#include <QCoroFuture>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

namespace penlet::ui {

AppInterface::AppInterface(MainWindow& window, PreferenceStorage& storage, Clock& clock) : m_window(window)
{
    // Without a session only the base pieces are built: no menu actions, bindings, settings screen
    // or visibility filter.
    build(storage, clock);
}

AppInterface::AppInterface(MainWindow& window, penlet::session::AppSession& session, Clock& clock,
                           const shell::Location& resumeAt)
    : m_window(window), m_session(&session)
{
    // Start-up order: theme first (inside build), then the feature switches, then the stored
    // session with its key; the route rules wait for the latter.
    session.followSignedInUser();
    session.features.load();
    // build creates the router, which connects to the auth and app signals; this has to happen
    // before auth.start below, or the first auth state changes would reach no router.
    build(session.preferences, clock, resumeAt);
    // The frame follows the session: the database's state (skeleton, error with "Try Again"),
    // the search and Others flags, the unlocked flag, the surfaces; the fonts follow the settings.
    m_frame->bindAppStore(session.app, &session.localDb);
    m_frame->setFeatureSwitches(&session.features);
    m_frame->bindEntries(editing::EntryPipelineContext{session.localDb, session.app, session.openEntries,
                                                       session.entryChanges, session.clock, systemTimers()});
    if (EntryListPane* list = m_frame->threePane()->listPane())
        list->setNavigationState(&session.navigation);
    if (NavigationPane* navigation = m_frame->threePane()->navigationPane())
        navigation->setNavigationState(&session.navigation);
    // A sync request with no sync controller yet is ignored.
    connect(m_frame, &RootFrame::syncRequested, this, [this] {
        if (sync::SyncController* controller = m_session->syncController())
            controller->forceSync();
    });
    m_theme->followSettings(session.app);
    installSearchPalette(*m_frame, SearchPaletteContext{session.search, session.app, session.localDb},
                         [&session](SearchPalette& palette) {
                             connect(&session, &penlet::session::AppSession::searchIndexChanged, &palette,
                                     &SearchPalette::requery);
                         });
    // Each add* call inserts before whatever is first in the File menu at that moment. With Quit
    // as the only item, the result is New Entry, Import, Export, separator, Sign out, separator,
    // Quit.
    addSignOutAction();
    addTransferActions();
    addNewEntryAction();
    addSettings();
    // Seeded before the filter is installed so the first Show or Hide compares against the real
    // state and does not call setVisible without a change.
    m_windowVisible = m_window.isVisible() && !m_window.isMinimized();
    m_window.installEventFilter(this);
    // Started last, once the router, actions and filter are all connected to what it changes.
    session.auth.start();
}

bool AppInterface::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only the watched window's Show, Hide and state-change events are acted on, and only when a
    // session exists; every event still passes on unchanged.
    if (watched == &m_window && m_session &&
        (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange)) {
        const bool visible = m_window.isVisible() && !m_window.isMinimized();
        // Hidden or minimised: what waits to be saved is written now.
        if (!visible)
            flush();
        // The sync controller is told only on a real change, so a minimised window that receives a
        // second Hide does not notify it twice.
        if (visible != m_windowVisible) {
            m_windowVisible = visible;
            if (sync::SyncController* controller = m_session->syncController())
                controller->setVisible(visible);
        }
    }
    return QObject::eventFilter(watched, event);
}

void AppInterface::build(PreferenceStorage& storage, Clock& clock, const shell::Location& resumeAt)
{
    // ThemeService is created before any widget, so widgets built below can read the current
    // colours and fonts in their constructors.
    m_theme = std::make_unique<ThemeService>(storage);
    m_panes = std::make_unique<shell::PaneLayoutStore>(storage);
    // Order of layering: the routed screens, then toasts, then dialogs above everything.
    m_theme->applyTo(&m_window);
    m_frame = new RootFrame(*m_panes);
    m_router = new AppRouter(m_frame, m_session, resumeAt);
    m_window.setCentralWidget(m_router);
    m_toasts = new ToastHost(&m_window, clock);
    m_dialogs = new DialogHost(&m_window);
}

// m_theme and m_panes are unique_ptr members and are destroyed after this body runs, that is after
// the router and its screens are gone, so those widgets can still reach the theme while they are
// deleted.
AppInterface::~AppInterface()
{
    // Flushed first, while the frame and its entries are still alive.
    flush();
    delete m_newEntry;
    delete m_import;
    delete m_export;
    delete m_transferSeparator;
    delete m_settings;
    delete m_importSheet;
    // Deleted between the transfer and sign-out actions; if addTransferActions returned early this
    // is already null and reset does nothing.
    m_exportFlow.reset();
    delete m_signOut;
    delete m_signOutSeparator;
    delete m_dialogs; // answers a waiting caller before the rest goes
    delete m_toasts;
    // The router is deleted only if it is still the window's central widget; takeCentralWidget
    // detaches it so the window does not keep a dangling pointer.
    if (m_window.centralWidget() == m_router)
        delete m_window.takeCentralWidget();
}

void AppInterface::flush()
{
    // m_panes is always created by build, so only the frame needs a null check here.
    m_panes->flushSave();
    if (m_frame)
        m_frame->flushEntries();
}

void AppInterface::addNewEntryAction()
{
    // The window's new-entry action: a journal entry dated now in the journal, otherwise a note
    // (carrying the selected tag).
    const QList<QAction*> menus = m_window.menuBar()->actions();
    // Without a menu bar entry that owns a menu, the action is not created; m_newEntry stays null
    // and the destructor's delete does nothing.
    if (menus.isEmpty() || !menus.first()->menu())
        return;
    QMenu* file = menus.first()->menu();
    // value(0) yields null on an empty menu, and insertAction with a null "before" appends
    // instead.
    QAction* first = file->actions().value(0);
    m_newEntry = new QAction(QStringLiteral("New Entry"), file);
    m_newEntry->setObjectName(QStringLiteral("new_entry"));
    m_newEntry->setShortcut(QKeySequence::New);
    m_newEntry->setShortcutContext(Qt::WindowShortcut);
    file->insertAction(first, m_newEntry);
    const auto follow = [this] {
        m_newEntry->setEnabled(m_session->app.isAuthenticated() && m_session->app.hasMasterKey());
    };
    // The connections use the action as context, so they are dropped when the action is deleted.
    connect(&m_session->app, &shell::AppStore::authChanged, m_newEntry, follow);
    connect(&m_session->app, &shell::AppStore::masterKeyChanged, m_newEntry, follow);
    follow();
    connect(m_newEntry, &QAction::triggered, this, [this] {
        EntryListPane* list = m_frame->threePane()->listPane();
        // Only acts on a section route with a list pane; on auth routes or other route kinds the
        // shortcut does nothing.
        if (!list || shell::routeKind(m_frame->location().path) != shell::RouteKind::Section)
            return;
        const shell::Section section = shell::sectionOf(m_frame->location().path);
        if (section != shell::Section::Journal && section != shell::Section::Notes)
            m_frame->setLocation(shell::withSection(shell::Section::Notes));
        list->createEntry();
    });
}

void AppInterface::addTransferActions()
{
    // Import and export are rows of the settings screen; the File menu keeps them for the keyboard.
    const QList<QAction*> menus = m_window.menuBar()->actions();
    if (menus.isEmpty() || !menus.first()->menu())
        return;
    QMenu* file = menus.first()->menu();
    QAction* first = file->actions().value(0);
    const TransferContext context{m_session->localDb, m_session->app, m_session->entryChanges,
                                  m_session->clock, m_session->pool};
    m_exportFlow = std::make_unique<ExportFlow>(context, &m_window);
    m_import = new QAction(QStringLiteral("Import\u2026"), file);
    m_import->setObjectName(QStringLiteral("import"));
    m_export = new QAction(QStringLiteral("Export\u2026"), file);
    m_export->setObjectName(QStringLiteral("export"));
    m_transferSeparator = new QAction(file);
    m_transferSeparator->setSeparator(true);
    file->insertAction(first, m_import);
    file->insertAction(first, m_export);
    file->insertAction(first, m_transferSeparator);
    const auto follow = [this] {
        const bool unlocked = m_session->app.isAuthenticated() && m_session->app.hasMasterKey();
        m_import->setEnabled(unlocked);
        // Export stays disabled while a run is in progress, so only one export runs at a time;
        // runningChanged re-evaluates this.
        m_export->setEnabled(unlocked && !m_exportFlow->isRunning());
    };
    connect(&m_session->app, &shell::AppStore::authChanged, m_import, follow);
    connect(&m_session->app, &shell::AppStore::masterKeyChanged, m_import, follow);
    connect(m_exportFlow.get(), &ExportFlow::runningChanged, m_export, follow);
    follow();
    connect(m_import, &QAction::triggered, this, [this, context] {
        // The QPointer clears itself when the sheet is destroyed, so the next trigger opens a
        // fresh sheet.
        if (m_importSheet)
            return; // one sheet at a time
        m_importSheet = ImportSheet::openOver(&m_window, context);
    });
    connect(m_export, &QAction::triggered, this, [this] { m_exportFlow->run(); });
}

void AppInterface::addSignOutAction()
{
    // Sign-out is a row of the settings screen; the File menu keeps it above Quit for the keyboard.
    const QList<QAction*> menus = m_window.menuBar()->actions();
    if (menus.isEmpty() || !menus.first()->menu())
        return;
    QMenu* file = menus.first()->menu();
    QAction* first = file->actions().value(0);
    m_signOut = new QAction(QStringLiteral("Sign out\u2026"), file);
    m_signOut->setObjectName(QStringLiteral("sign_out"));
    m_signOutSeparator = new QAction(file);
    m_signOutSeparator->setSeparator(true);
    file->insertAction(first, m_signOut);
    file->insertAction(first, m_signOutSeparator);
    const auto follow = [this] { m_signOut->setEnabled(m_session->app.isAuthenticated()); };
    connect(&m_session->app, &shell::AppStore::authChanged, m_signOut, follow);
    follow();
    connect(m_signOut, &QAction::triggered, this, [this] { signOut(); });
}

QCoro::Task<void> AppInterface::signOut()
{
    if (!m_session)
        co_return;
    // The open entry's last keystrokes count among what has not reached the server.
    flush();
    session::AppSession* session = m_session;
    // The sign-out callable captures the session pointer rather than `this`, so calling it does
    // not go through the interface.
    auto asking = askAndSignOut(session->localDb, [session] { return session->auth.signOut(); });
    co_await asking;
}

void AppInterface::addSettings()
{
    SettingsContext context{m_session->app,
                            m_session->features,
                            *m_theme,
                            TransferContext{m_session->localDb, m_session->app, m_session->entryChanges,
                                            m_session->clock, m_session->pool},
                            m_exportFlow.get(),
                            [session = m_session] {
                                const auto& current = session->auth.session();
                                return current ? current->email() : QString();
                            },
                            [this] { signOut(); }};
    // The passphrase is checked against the signed-in user's key records; with no user id, an
    // empty id is passed.
    context.checkPassphrase = [session = m_session](QString passphrase) {
        return keys::checkMasterPassphrase(session->keyRecords, session->pool,
                                           session->app.userId().value_or(QString()), std::move(passphrase),
                                           session->app.sharedMasterKey());
    };
    installSettingsScreen(*m_frame, std::move(context));
    const QList<QAction*> menus = m_window.menuBar()->actions();
    // The settings action goes into the second top-level menu, when it exists and owns a menu.
    if (menus.size() > 1 && menus.at(1)->menu())
        m_settings = addSettingsAction(*menus.at(1)->menu(), *m_frame, m_session->app);
}

} // namespace penlet::ui
