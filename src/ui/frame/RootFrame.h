#pragma once

#include "core/shell/Location.h"
#include "ui/frame/DatabaseState.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QToolButton;

namespace penlet::shell {
class AppStore;
class FeatureSwitches;
class PaneLayoutStore;
} // namespace penlet::shell
namespace penlet::store {
class LocalDb;
}
namespace penlet::editing {
struct EntryPipelineContext;
}

namespace penlet::ui {

class DatabaseErrorView;
class DatabaseSkeleton;
class EntryListPane;
class MainPanel;
class SyncIndicator;
class GlobalInput;
class NotFoundScreen;
class OthersSheet;
class PaneDivider;
class PlaceholderPane;

// Builds the settings screen for a layout: with a close action in the three-pane layout ("Done"),
// without one in the narrow layout.
using SettingsFactory = std::function<QWidget*(QWidget* parent, std::function<void()> close)>;

// Navigation pane, list pane and main area, separated by dividers; a round button brings back
// collapsed panes (the list pane first).
class ThreePaneLayout : public QWidget
{
    Q_OBJECT

public:
    ThreePaneLayout(shell::PaneLayoutStore& panes, QWidget* parent = nullptr);
    void setSection(shell::Section section);
    // Loading shows a skeleton of the panes, Failed the error with "Try Again".
    void setDatabaseState(const DatabaseState& state);
    // The entry list and the main panel take the places of their placeholders.
    void bindEntries(const editing::EntryPipelineContext& context);
    void setLocation(const shell::Location& location);
    // Puts the entry panes back in their places after the narrow layout borrowed them.
    void reclaimEntries();
    EntryListPane* listPane() const { return m_listPane; }
    MainPanel* mainPanel() const { return m_mainPanel; }
    SyncIndicator* syncIndicator() const { return m_syncIndicator; }
    // The main area shows the settings screen while the section is settings.
    void setSettingsFactory(SettingsFactory factory) { m_settingsFactory = std::move(factory); }
    QWidget* settingsScreen() const { return m_settings; }

Q_SIGNALS:
    void retryRequested();
    void locationRequested(const shell::Location& location);
    void syncRequested();
    void settingsCloseRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyPanes();
    void restyleSections();

    shell::PaneLayoutStore& m_panes;
    QStackedLayout* m_states;
    QWidget* m_panesView;
    DatabaseSkeleton* m_skeleton;
    DatabaseErrorView* m_error;
    PlaceholderPane* m_navigation;
    PaneDivider* m_sidebarDivider;
    QWidget* m_list;
    PaneDivider* m_listDivider;
    QWidget* m_main;
    EntryListPane* m_listPane = nullptr;
    MainPanel* m_mainPanel = nullptr;
    SyncIndicator* m_syncIndicator = nullptr;
    QList<QPair<QToolButton*, shell::Section>> m_sectionButtons;
    QToolButton* m_restore;
    int m_dragStartWidth = 0;
    SettingsFactory m_settingsFactory;
    QPointer<QWidget> m_settings;
};

// One column and the bottom tabs Journal, Notes, Pinned and Others.
class NarrowLayout : public QWidget
{
    Q_OBJECT

public:
    explicit NarrowLayout(QWidget* parent = nullptr);
    void setSection(shell::Section section);
    QWidget* tabBar() const { return m_tabBar; }
    // The Journal and Notes tabs are hidden while their surface is switched off.
    void setSurfaces(bool journalEnabled, bool notesEnabled);
    // Loading shows a one-column skeleton, Failed the error with "Try Again"; the tabs stay.
    void setDatabaseState(const DatabaseState& state);
    // One screen at a time: the list, or the open entry full-screen with "Back".
    void showEntries(QWidget* list, QWidget* panel, bool entryOpen);
    // The "/settings" route fills the column with the settings screen.
    void setSettingsFactory(SettingsFactory factory) { m_settingsFactory = std::move(factory); }
    QWidget* settingsScreen() const { return m_settings; }

Q_SIGNALS:
    void sectionRequested(shell::Section section);
    void othersRequested();
    void retryRequested();
    void backRequested();

private:
    void restyle();

    QStackedLayout* m_states;
    PlaceholderPane* m_column;
    QWidget* m_entries = nullptr; // the list or the entry screen, once entries are bound
    QStackedLayout* m_entryPages = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_entryPage = nullptr;
    DatabaseState m_databaseState;
    DatabaseSkeleton* m_skeleton;
    DatabaseErrorView* m_error;
    QWidget* m_tabBar;
    QList<QPair<QToolButton*, QString>> m_tabs; // button, glyph
    shell::Section m_section = shell::Section::Journal;
    SettingsFactory m_settingsFactory;
    QPointer<QWidget> m_settings;
};

// The frame of the signed-in interface: three panes from 768 pixels wide, bottom tabs below, the
// page-not-found screen for unknown paths; above them the search palette and the Others sheet.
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
    RootFrame(shell::PaneLayoutStore& panes, QWidget* parent = nullptr);

    const shell::Location& location() const { return m_location; }
    // Replaces the current location (no new history step).
    void setLocation(const shell::Location& location);
    // Goes to a location as a new history step.
    void pushLocation(const shell::Location& location);
    bool canGoBack() const { return !m_history.isEmpty(); }
    void goBack();
    bool isThreePane() const;
    bool isShowingNotFound() const;

    // ---- the local database ----
    const DatabaseState& databaseState() const { return m_databaseState; }
    void setDatabaseState(const DatabaseState& state);

    // ---- search palette and Others sheet ----
    bool searchOpen() const { return m_searchOpen; }
    void setSearchOpen(bool open);
    bool othersSheetOpen() const { return m_othersSheetOpen; }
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
    void applyFeatures();
    void applySearchOpen(bool open);
    void applyOthersSheetOpen(bool open);
    void followStore();
    bool openSearchFromFind();

    shell::Location m_location;
    QList<shell::Location> m_history;
    QStackedLayout* m_stack;
    ThreePaneLayout* m_wide;
    NarrowLayout* m_narrow;
    NotFoundScreen* m_notFound;
    GlobalInput* m_input;
    bool m_panesLoaded = false;
    shell::PaneLayoutStore& m_panes;
    DatabaseState m_databaseState;
    bool m_searchOpen = false;
    bool m_othersSheetOpen = false;
    QPointer<QWidget> m_searchPalette;
    QPointer<OthersSheet> m_othersSheet;
    std::function<QWidget*(RootFrame&)> m_paletteFactory;
    QPointer<shell::FeatureSwitches> m_switches;
    QPointer<shell::AppStore> m_store;
    QMetaObject::Connection m_retryConnection;
};

} // namespace penlet::ui
