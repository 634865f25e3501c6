#pragma once

#include "core/shell/Location.h"

#include <QWidget>

class QStackedLayout;
class QToolButton;

namespace penlet::shell {
class PaneLayoutStore;
}

namespace penlet::ui {

class PaneDivider;
class PlaceholderPane;

// Navigation pane, list pane and main area, separated by dividers; a round button brings back
// collapsed panes (the list pane first).
class ThreePaneLayout : public QWidget
{
    Q_OBJECT

public:
    ThreePaneLayout(shell::PaneLayoutStore& panes, QWidget* parent = nullptr);
    void setSection(shell::Section section);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyPanes();

    shell::PaneLayoutStore& m_panes;
    PlaceholderPane* m_navigation;
    PaneDivider* m_sidebarDivider;
    PlaceholderPane* m_list;
    PaneDivider* m_listDivider;
    PlaceholderPane* m_main;
    QToolButton* m_restore;
    int m_dragStartWidth = 0;
};

// One column and the bottom tabs Journal, Notes, Pinned and Others.
class NarrowLayout : public QWidget
{
    Q_OBJECT

public:
    explicit NarrowLayout(QWidget* parent = nullptr);
    void setSection(shell::Section section);
    QWidget* tabBar() const { return m_tabBar; }

Q_SIGNALS:
    void sectionRequested(shell::Section section);
    void othersRequested();

private:
    void restyle();

    PlaceholderPane* m_column;
    QWidget* m_tabBar;
    QList<QPair<QToolButton*, QString>> m_tabs; // button, glyph
    shell::Section m_section = shell::Section::Journal;
};

// The frame of the signed-in interface: three panes from 768 pixels wide, bottom tabs below.
class RootFrame : public QWidget
{
    Q_OBJECT

public:
    RootFrame(shell::PaneLayoutStore& panes, QWidget* parent = nullptr);

    const shell::Location& location() const { return m_location; }
    void setLocation(const shell::Location& location);
    bool isThreePane() const;

Q_SIGNALS:
    void locationChanged(const shell::Location& location);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseLayout();

    shell::Location m_location;
    QStackedLayout* m_stack;
    ThreePaneLayout* m_wide;
    NarrowLayout* m_narrow;
    bool m_panesLoaded = false;
    shell::PaneLayoutStore& m_panes;
};

} // namespace penlet::ui
