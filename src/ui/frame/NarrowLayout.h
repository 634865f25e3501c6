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

namespace penlet::ui {

class DatabaseErrorView;
class DatabaseSkeleton;
class MainPanel;
class PlaceholderPane;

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
    // One screen at a time: the list, or the open entry full-screen under its bar ("Back", the
    // saving badge, find).
    void showEntries(QWidget* list, MainPanel* panel, bool entryOpen);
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

} // namespace penlet::ui
