#pragma once

#include "core/shell/Location.h"
#include "ui/frame/DatabaseState.h"
#include "ui/frame/SettingsFactory.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QToolButton;

namespace penlet::shell {
class PaneLayoutStore;
}
namespace penlet::editing {
struct EntryPipelineContext;
}

namespace penlet::ui {

class DatabaseErrorView;
class DatabaseSkeleton;
class EntryListPane;
class MainPanel;
class NavigationPane;
class PaneDivider;
class PlaceholderPane;
class SyncIndicator;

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
    SyncIndicator* syncIndicator() const;
    NavigationPane* navigationPane() const { return m_navigation; }
    // The Journal and Notes items are hidden while their surface is switched off.
    void setSurfaces(bool journalEnabled, bool notesEnabled);
    // The main area shows the settings screen while the section is settings.
    void setSettingsFactory(SettingsFactory factory) { m_settingsFactory = std::move(factory); }
    QWidget* settingsScreen() const { return m_settings; }

Q_SIGNALS:
    void retryRequested();
    void locationRequested(const shell::Location& location);
    void syncRequested();
    void searchRequested();
    void settingsRequested();
    void settingsCloseRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyPanes();

    shell::PaneLayoutStore& m_panes;
    QStackedLayout* m_states;
    QWidget* m_panesView;
    DatabaseSkeleton* m_skeleton;
    DatabaseErrorView* m_error;
    NavigationPane* m_navigation;
    PaneDivider* m_sidebarDivider;
    QWidget* m_list;
    PaneDivider* m_listDivider;
    QWidget* m_main;
    EntryListPane* m_listPane = nullptr;
    MainPanel* m_mainPanel = nullptr;
    QToolButton* m_restore;
    int m_dragStartWidth = 0;
    SettingsFactory m_settingsFactory;
    QPointer<QWidget> m_settings;
};

} // namespace penlet::ui
