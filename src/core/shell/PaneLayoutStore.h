#pragma once

#include <QObject>
#include <QTimer>

namespace penlet {
class PreferenceStorage;
}

namespace penlet::shell {

// Widths and visibility of the navigation and list panes of the three-pane layout. The list pane
// only collapses after the navigation pane, and comes back first. Every change is saved to
// "penlet_pane_widths" 500 ms after the last one, so a drag writes once.
class PaneLayoutStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int LEFT_MIN = 180;
    static constexpr int LEFT_MAX = 320;
    static constexpr int MIDDLE_MIN = 240;
    static constexpr int MIDDLE_MAX = 480;
    static constexpr int LEFT_COLLAPSE_THRESHOLD = 140;
    static constexpr int MIDDLE_COLLAPSE_THRESHOLD = 200;
    static constexpr int SAVE_DELAY_MS = 500;
    static inline const QString STORAGE_KEY = QStringLiteral("penlet_pane_widths");

    explicit PaneLayoutStore(PreferenceStorage& storage, QObject* parent = nullptr);

    int leftPaneWidth() const { return m_left; }
    int middlePaneWidth() const { return m_middle; }
    bool leftCollapsed() const { return m_leftCollapsed; }
    bool middleCollapsed() const { return m_middleCollapsed; }

    void setLeftPaneWidth(int width);
    void setMiddlePaneWidth(int width);
    void collapseLeft();
    void collapseMiddle();
    void expandLeft();
    void expandMiddle();
    // Takes the stored record, clamped; a missing or broken record changes nothing.
    void loadPersistedWidths();

    // Writes a pending save now (tests, and the interface's tear-down).
    void flushSave();
    bool savePending() const { return m_saveTimer.isActive(); }

Q_SIGNALS:
    void changed();

private:
    void update(int left, int middle, bool leftCollapsed, bool middleCollapsed);
    void save();

    PreferenceStorage& m_storage;
    int m_left = 220;
    int m_middle = 300;
    bool m_leftCollapsed = false;
    bool m_middleCollapsed = false;
    QTimer m_saveTimer;
};

} // namespace penlet::shell
