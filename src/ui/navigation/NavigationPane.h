#pragma once

#include "core/shell/Location.h"
#include "core/shell/NavigationState.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace penlet::editing {
struct EntryPipelineContext;
}
namespace penlet::tags {
class TagIndex;
}

namespace penlet::ui {

class SectionChevron;
class SyncIndicator;
class TagBrowser;
class TagTree;

// The left pane of the three-pane layout: the brand and "Collapse sidebar", "Search", the sections
// (Journal and Notes as their switches allow) with the tag tree under "Notes", and the footer with
// the sync indicator and "Open settings". What "Notes" opens lives in the navigation state.
class NavigationPane : public QWidget
{
    Q_OBJECT

public:
    static constexpr int CHEVRON_TURN_MS = 160;
    static constexpr int TREE_FADE_MS = 180;

    explicit NavigationPane(QWidget* parent = nullptr);

    // The tag tree, its menu and the sync indicator over the session's entries.
    void bind(const editing::EntryPipelineContext& context);
    void setLocation(const shell::Location& location);
    void setSurfaces(bool journalEnabled, bool notesEnabled);

    // The pane keeps its own state until it is given the session's, which the calendar shares.
    void setNavigationState(shell::NavigationState* state);
    shell::NavigationState& navigationState() { return *m_state; }
    TagTree* tagTree() const { return m_tree; }
    tags::TagIndex* tagIndex() const { return m_index; }
    TagBrowser* tagBrowser() const { return m_browser; }
    SyncIndicator* syncIndicator() const { return m_syncIndicator; }
    // Whether the tag tree is shown (open, with tags, and not fading out).
    bool isTagTreeShown() const;

Q_SIGNALS:
    void locationRequested(const shell::Location& location);
    void searchRequested();
    void settingsRequested();
    void collapseRequested();
    void syncRequested();
    void conflictRequested();

private:
    void pressNotes();
    void applyState();
    void showTree(bool shown);
    void restyle();

    shell::NavigationState m_ownState;
    shell::NavigationState* m_state = &m_ownState;
    shell::Location m_location = shell::withSection(shell::Section::Journal);
    QVBoxLayout* m_footer;
    QToolButton* m_search;
    QList<QPair<QToolButton*, shell::Section>> m_sections;
    QToolButton* m_collapse;
    QToolButton* m_settings;
    SectionChevron* m_notesChevron;
    QWidget* m_treeBox;
    QGraphicsOpacityEffect* m_treeOpacity;
    QVariantAnimation* m_treeFade;
    TagTree* m_tree;
    tags::TagIndex* m_index = nullptr;
    TagBrowser* m_browser = nullptr;
    SyncIndicator* m_syncIndicator = nullptr;
    bool m_treeWanted = false;
};

} // namespace penlet::ui
