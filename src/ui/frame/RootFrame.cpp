/*
 * Holds the wide three-pane layout, the narrow layout and the not-found screen in one stack,
 * choosing among them from the route and the window width. A navigation model holds the location
 * and the search and Others flags; RootFrame forwards requests from the layouts to it and answers
 * its signals by updating both layouts and opening or closing the search palette and the Others
 * sheet. The list and main panel belong to the wide layout; placeEntryPanes lends them to the
 * narrow layout while it is current and hands them back otherwise. Once bound to an app store, its
 * database, sign-in and master-key changes become the database state and the unlocked flag.
 */
#include "ui/frame/RootFrame.h"

#include "core/shell/AppStore.h"
#include "core/shell/NavigationModel.h"
#include "core/shell/PaneLayoutStore.h"
#include "core/shell/Scales.h"
#include "core/store/LocalDb.h"
#include "ui/entry/MainPanel.h"
#include "ui/frame/GlobalInput.h"
#include "ui/frame/NarrowLayout.h"
#include "ui/frame/NotFoundScreen.h"
#include "ui/frame/OthersSheet.h"
#include "ui/frame/SearchPalettePlaceholder.h"
#include "ui/lists/EntryListPane.h"

#include <QStackedLayout>

namespace penlet::ui {

// Without a navigation model from the caller, the frame makes its own and owns it as a child.
RootFrame::RootFrame(shell::PaneLayoutStore& panes, QWidget* parent, shell::NavigationModel* navigation)
    : QWidget(parent), m_navigation(navigation ? navigation : new shell::NavigationModel(this)),
      m_stack(new QStackedLayout(this)), m_wide(new ThreePaneLayout(panes, this)),
      m_narrow(new NarrowLayout(this)), m_notFound(new NotFoundScreen(this)), m_input(nullptr), m_panes(panes)
{
    setAccessibleName(QStringLiteral("Application frame"));
    // The stack shows the wide layout until chooseLayout picks.
    m_stack->addWidget(m_wide);
    m_stack->addWidget(m_narrow);
    m_stack->addWidget(m_notFound);
    connect(m_navigation, &shell::NavigationModel::locationChanged, this, &RootFrame::showLocation);
    connect(m_navigation, &shell::NavigationModel::surfacesChanged, m_narrow, &NarrowLayout::setSurfaces);
    connect(m_navigation, &shell::NavigationModel::surfacesChanged, m_wide, &ThreePaneLayout::setSurfaces);
    connect(m_navigation, &shell::NavigationModel::searchOpenChanged, this, &RootFrame::showSearchPalette);
    connect(m_navigation, &shell::NavigationModel::othersSheetOpenChanged, this, &RootFrame::showOthersSheet);
    // Tab presses replace the location instead of pushing it, so Back does not walk through tabs.
    connect(m_narrow, &NarrowLayout::sectionRequested, this,
            [this](shell::Section section) { setLocation(shell::withSection(section)); });
    // Others opens the sheet instead of changing the route.
    connect(m_narrow, &NarrowLayout::othersRequested, this, [this] { setOthersSheetOpen(true); });
    connect(m_wide, &ThreePaneLayout::retryRequested, this, &RootFrame::retryDatabaseRequested);
    connect(m_wide, &ThreePaneLayout::locationRequested, this, &RootFrame::setLocation);
    connect(m_wide, &ThreePaneLayout::syncRequested, this, &RootFrame::syncRequested);
    connect(m_wide, &ThreePaneLayout::searchRequested, this, [this] { setSearchOpen(true); });
    connect(m_wide, &ThreePaneLayout::settingsRequested, this,
            [this] { pushLocation(shell::withSection(shell::Section::Settings)); });
    connect(m_wide, &ThreePaneLayout::settingsCloseRequested, this, &RootFrame::closeSettings);
    connect(m_narrow, &NarrowLayout::retryRequested, this, &RootFrame::retryDatabaseRequested);
    // Back from an open entry clears its id, which returns the narrow layout to the list; the
    // location is replaced, not pushed.
    connect(m_narrow, &NarrowLayout::backRequested, this,
            [this] { setLocation(shell::withSelectedEntryId(location(), QString())); });
    connect(m_notFound, &NotFoundScreen::navigateRequested, this, &RootFrame::setLocation);
    // Uses history when there is any; otherwise goes where the primary button would, the journal
    // or the welcome screen.
    connect(m_notFound, &NotFoundScreen::backRequested, this, [this] {
        if (canGoBack())
            goBack();
        else
            setLocation(m_notFound->homeLocation());
    });
    // The second callback reports whether the frame took Ctrl+F itself.
    m_input = new GlobalInput(
        this, [this] { setSearchOpen(!searchOpen()); }, [this] { return openSearchFromFind(); });
    // The connections above only carry later changes, so the present switches are passed on once
    // here.
    m_narrow->setSurfaces(m_navigation->journalEnabled(), m_navigation->notesEnabled());
    m_wide->setSurfaces(m_navigation->journalEnabled(), m_navigation->notesEnabled());
    setLocation(location());
}

const shell::Location& RootFrame::location() const
{
    return m_navigation->location();
}

void RootFrame::setLocation(const shell::Location& location)
{
    m_navigation->setLocation(location);
}

void RootFrame::pushLocation(const shell::Location& location)
{
    m_navigation->pushLocation(location);
}

bool RootFrame::canGoBack() const
{
    return m_navigation->canGoBack();
}

void RootFrame::goBack()
{
    m_navigation->goBack();
}

// Both layouts get the section first, then chooseLayout decides which one, and only section routes
// reach the wide layout's setLocation before the signal goes out.
void RootFrame::showLocation(const shell::Location& location)
{
    const shell::Section section = shell::sectionOf(location.path);
    m_wide->setSection(section);
    m_narrow->setSection(section);
    m_notFound->setAttemptedPath(location.path);
    chooseLayout();
    if (shell::routeKind(location.path) == shell::RouteKind::Section)
        m_wide->setLocation(location);
    Q_EMIT locationChanged(location);
}

// The wide layout creates the entry panes; placeEntryPanes then lends them to the narrow layout if
// that is current.
void RootFrame::bindEntries(const editing::EntryPipelineContext& context)
{
    m_wide->bindEntries(context);
    if (shell::routeKind(location().path) == shell::RouteKind::Section)
        m_wide->setLocation(location());
    placeEntryPanes();
}

void RootFrame::flushEntries()
{
    // Before entries are bound there is no panel and nothing to flush.
    if (MainPanel* panel = m_wide->mainPanel())
        panel->flushNow();
}

bool RootFrame::isThreePane() const
{
    return m_stack->currentWidget() == m_wide;
}

bool RootFrame::isShowingNotFound() const
{
    return m_stack->currentWidget() == m_notFound;
}

void RootFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Crossing threshold widths while resizing switches layouts live.
    chooseLayout();
}

void RootFrame::chooseLayout()
{
    // A not-found route shows its screen at any width.
    if (shell::routeKind(location().path) == shell::RouteKind::NotFound) {
        m_stack->setCurrentWidget(m_notFound);
        return;
    }
    const bool wide = width() >= shell::layout::threePaneMinWidth;
    // Persisted widths are read once, the first time the wide layout is chosen; a window that
    // starts narrow defers this.
    if (wide && !m_panesLoaded) {
        // The persisted widths are read when the three panes are first shown.
        m_panesLoaded = true;
        m_panes.loadPersistedWidths();
    }
    // The cast gives both branches one type for the conditional.
    m_stack->setCurrentWidget(wide ? static_cast<QWidget*>(m_wide) : m_narrow);
    placeEntryPanes();
}

void RootFrame::placeEntryPanes()
{
    EntryListPane* list = m_wide->listPane();
    MainPanel* panel = m_wide->mainPanel();
    // Nothing to place until bindEntries has created the list.
    if (!list)
        return;
    const bool narrow = m_stack->currentWidget() == m_narrow;
    list->setNarrow(narrow);
    panel->setNarrow(narrow);
    // The entry screen opens when the location has a selected entry id, and the list shows
    // otherwise.
    if (narrow)
        m_narrow->showEntries(list, panel, !shell::selectedEntryId(location()).isEmpty());
    else
        m_wide->reclaimEntries();
}

void RootFrame::setDatabaseState(const DatabaseState& state)
{
    // An equal state changes nothing and emits nothing.
    if (state == m_databaseState)
        return;
    m_databaseState = state;
    m_wide->setDatabaseState(state);
    m_narrow->setDatabaseState(state);
    Q_EMIT databaseStateChanged(state);
}

bool RootFrame::searchOpen() const
{
    return m_navigation->searchOpen();
}

void RootFrame::setSearchOpen(bool open)
{
    m_navigation->setSearchOpen(open);
}

void RootFrame::showSearchPalette(bool open)
{
    if (open) {
        // The factory receives the frame and may return null, in which case the placeholder
        // palette is used.
        QWidget* palette = m_paletteFactory ? m_paletteFactory(*this) : nullptr;
        if (!palette) {
            auto* placeholder = new SearchPalettePlaceholder(this);
            connect(placeholder, &SearchPalettePlaceholder::closeRequested, this,
                    [this] { setSearchOpen(false); });
            palette = placeholder;
        }
        m_searchPalette = palette;
        palette->show();
        palette->raise();
    } else if (m_searchPalette) {
        m_searchPalette->hide();
        // The close can come from the placeholder's own closeRequested, so it is deleted later
        // rather than during its signal.
        m_searchPalette->deleteLater();
        m_searchPalette = nullptr;
    }
    // Emitted on every call, even when there was no palette to close.
    Q_EMIT searchOpenChanged(open);
}

void RootFrame::setSearchPaletteFactory(std::function<QWidget*(RootFrame&)> factory)
{
    m_paletteFactory = std::move(factory);
}

// Returning false leaves Ctrl+F to the focused widget.
bool RootFrame::openSearchFromFind()
{
    // In the single-column list screens Ctrl+F searches everything; elsewhere it is the editor's.
    if (isThreePane() || isShowingNotFound())
        return false;
    const shell::Section section = shell::sectionOf(location().path);
    if (section == shell::Section::Settings)
        return false;
    setSearchOpen(true);
    return true;
}

bool RootFrame::othersSheetOpen() const
{
    return m_navigation->othersSheetOpen();
}

void RootFrame::setOthersSheetOpen(bool open)
{
    m_navigation->setOthersSheetOpen(open);
}

void RootFrame::showOthersSheet(bool open)
{
    if (open) {
        // Each open builds a new sheet with its own connections.
        auto* sheet = new OthersSheet(this);
        m_othersSheet = sheet;
        connect(sheet, &SheetFrame::closed, this, [this] { setOthersSheetOpen(false); });
        connect(sheet, &OthersSheet::searchChosen, this, [this] { setSearchOpen(true); });
        connect(sheet, &OthersSheet::trashChosen, this,
                [this] { pushLocation(shell::withSection(shell::Section::Trash)); });
        connect(sheet, &OthersSheet::settingsChosen, this,
                [this] { pushLocation(shell::withSection(shell::Section::Settings)); });
        sheet->open();
    } else if (m_othersSheet && m_othersSheet->isVisible()) {
        m_othersSheet->closeSheet(); // not when it closed itself: that is how we got here
    }
    Q_EMIT othersSheetOpenChanged(open);
}

// Showing the current location again lets a settings route pick up the new factory.
void RootFrame::setSettingsFactory(const SettingsFactory& factory)
{
    m_wide->setSettingsFactory(factory);
    m_narrow->setSettingsFactory(factory);
    showLocation(location());
}

// Pushes only when not already on the settings section, so repeated calls add no history.
void RootFrame::openSettings()
{
    if (shell::routeKind(location().path) != shell::RouteKind::Section ||
        shell::sectionOf(location().path) != shell::Section::Settings)
        pushLocation(shell::withSection(shell::Section::Settings));
}

// Replaces the location with the journal, or with notes when the journal surface is off.
void RootFrame::closeSettings()
{
    setLocation(
        shell::withSection(m_navigation->journalEnabled() ? shell::Section::Journal : shell::Section::Notes));
}

void RootFrame::setUnlocked(bool unlocked)
{
    m_notFound->setUnlocked(unlocked);
}

void RootFrame::setFeatureSwitches(shell::FeatureSwitches* switches)
{
    m_navigation->setFeatureSwitches(switches);
}

// Connections from an earlier store to this frame are dropped first so rebinding does not double
// them.
void RootFrame::bindAppStore(shell::AppStore& store, store::LocalDb* localDb)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = &store;
    connect(&store, &shell::AppStore::dbChanged, this, &RootFrame::followStore);
    connect(&store, &shell::AppStore::authChanged, this, &RootFrame::followStore);
    connect(&store, &shell::AppStore::masterKeyChanged, this, &RootFrame::followStore);
    disconnect(m_retryConnection);
    // Without a local database the retry request reaches no store; with one it restarts the
    // database from that store.
    if (localDb)
        m_retryConnection = connect(this, &RootFrame::retryDatabaseRequested, &store,
                                    [target = &store, localDb] { target->initDb(*localDb); });
    // Applies the store's present state at once rather than waiting for its next change.
    followStore();
    // The search and Others flags live in the store from now on.
    m_navigation->bindAppStore(&store);
}

const shell::AppStore* RootFrame::appStore() const
{
    return m_store;
}

void RootFrame::followStore()
{
    if (!m_store)
        return;
    const shell::AppStore& store = *m_store;
    // An error wins over readiness: failed, otherwise ready or loading.
    if (store.dbError())
        setDatabaseState(DatabaseState::failed(*store.dbError()));
    else
        setDatabaseState(store.isDbReady() ? DatabaseState::ready() : DatabaseState::loading());
    // Unlocked needs both a signed-in user and the master key.
    setUnlocked(store.isAuthenticated() && store.hasMasterKey());
}

} // namespace penlet::ui
