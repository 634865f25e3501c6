#pragma once

#include "core/shell/Location.h"
#include "ui/frame/DatabaseState.h"

#include <QList>
#include <QPair>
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
    SyncIndicator* syncIndicator() const { return m_syncIndicator; }

Q_SIGNALS:
    void retryRequested();
    void locationRequested(const shell::Location& location);
    void syncRequested();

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
};

} // namespace penlet::ui
