#pragma once

#include "core/shell/Location.h"
#include "ui/frame/DatabaseState.h"
#include "ui/frame/ThreePaneLayout.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace penlet::shell {
class AppStore;
class FeatureSwitches;
class NavigationModel;
class PaneLayoutStore;
} // namespace penlet::shell
namespace penlet::store {
class LocalDb;
}
namespace penlet::editing {
struct EntryPipelineContext;
}

namespace penlet::ui {

class GlobalInput;
class NarrowLayout;
class NotFoundScreen;
class OthersSheet;

// The frame of the signed-in interface: three panes from 768 pixels wide, bottom tabs below, the
// page-not-found screen for unknown paths; above them the search palette and the Others sheet.
// Where it is and what is open over it is held by its navigation model; the frame draws that and
// passes the panes' requests on to it.
//
// Wiring a session (everything optional; without it the frame shows its panes, database Ready):
//   frame.bindAppStore(store, &localDb);   // database state, searchOpen, othersSheetOpen and the
//                                          // unlocked flag follow the store; "Try Again" reruns
//                                          // store.initDb(localDb)
//   frame.setFeatureSwitches(&switches);   // hides the Journal/Notes tabs, redirects their sections
//   theme.followSettings(store);           // (ThemeService) chosen fonts apply live
// The store, the database and the switches must outlive the frame.
// or drive it by hand: setDatabaseState(DatabaseState::loading()) before opening the database,
// ready() or failed(message) after it, and retryDatabaseRequested() for "Try Again".
class RootFrame : public QWidget
{
    Q_OBJECT

public:
    // Without a navigation model the frame makes its own; a given one must outlive the frame.
    RootFrame(shell::PaneLayoutStore& panes, QWidget* parent = nullptr, shell::NavigationModel* navigation = nullptr);

    shell::NavigationModel& navigation() const { return *m_navigation; }
    // Shorthands for the navigation model's location and history.
    const shell::Location& location() const;
    void setLocation(const shell::Location& location);
    void pushLocation(const shell::Location& location);
    bool canGoBack() const;
    void goBack();
    bool isThreePane() const;
    bool isShowingNotFound() const;

    // ---- the local database ----
    const DatabaseState& databaseState() const { return m_databaseState; }
    void setDatabaseState(const DatabaseState& state);

    // ---- search palette and Others sheet (the navigation model's flags) ----
    bool searchOpen() const;
    void setSearchOpen(bool open);
    bool othersSheetOpen() const;
    void setOthersSheetOpen(bool open);
    // Builds the palette shown while search is open (parented to the frame, covering it); it
    // closes by calling setSearchOpen(false). Default: SearchPalettePlaceholder.
    void setSearchPaletteFactory(std::function<QWidget*(RootFrame& frame)> factory);
    QWidget* searchPalette() const { return m_searchPalette; }

    // ---- session ----
    // Whether a session and the master key exist; the not-found page offers the app or home.
    void setUnlocked(bool unlocked);
    void setFeatureSwitches(shell::FeatureSwitches* switches);
    void bindAppStore(shell::AppStore& store, store::LocalDb* localDb = nullptr);
    const shell::AppStore* appStore() const;
    // The lists and the editor over the session's entries (three-pane layout).
    void bindEntries(const editing::EntryPipelineContext& context);
    ThreePaneLayout* threePane() const { return m_wide; }
    // Hands the open entry's waiting edit to the database now (closing, hiding, reloading).
    void flushEntries();

    NotFoundScreen* notFoundScreen() const { return m_notFound; }

    // ---- settings ----
    void setSettingsFactory(const SettingsFactory& factory);
    // Settings as a new history step (the navigation pane's "Open settings", the menu).
    void openSettings();
    // Back to the journal, or to the notes while the journal is switched off.
    void closeSettings();

Q_SIGNALS:
    void locationChanged(const shell::Location& location);
    void databaseStateChanged(const DatabaseState& state);
    // "Try Again" was pressed (after bindAppStore with a database, initDb already runs).
    void retryDatabaseRequested();
    void searchOpenChanged(bool open);
    void othersSheetOpenChanged(bool open);
    // The sync indicator was pressed outside a conflict.
    void syncRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseLayout();
    void placeEntryPanes();
    void showLocation(const shell::Location& location);
    void showSearchPalette(bool open);
    void showOthersSheet(bool open);
    void followStore();
    bool openSearchFromFind();

    shell::NavigationModel* m_navigation;
    QStackedLayout* m_stack;
    ThreePaneLayout* m_wide;
    NarrowLayout* m_narrow;
    NotFoundScreen* m_notFound;
    GlobalInput* m_input;
    bool m_panesLoaded = false;
    shell::PaneLayoutStore& m_panes;
    DatabaseState m_databaseState;
    QPointer<QWidget> m_searchPalette;
    QPointer<OthersSheet> m_othersSheet;
    std::function<QWidget*(RootFrame&)> m_paletteFactory;
    QPointer<shell::AppStore> m_store;
    QMetaObject::Connection m_retryConnection;
};

} // namespace penlet::ui
