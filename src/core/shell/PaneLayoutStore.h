#pragma once

#include <QObject>
#include <QTimer>

namespace penlet::shell {

class PreferenceStorage;

inline constexpr int LEFT_MIN = 180;
inline constexpr int LEFT_MAX = 320;
inline constexpr int MIDDLE_MIN = 240;
inline constexpr int MIDDLE_MAX = 480;
inline constexpr int LEFT_COLLAPSE_THRESHOLD = 140;
inline constexpr int MIDDLE_COLLAPSE_THRESHOLD = 200;
inline constexpr int PANE_SAVE_DELAY_MS = 500;
inline const QString PANE_WIDTHS_KEY = QStringLiteral("penlet_pane_widths");

// Width and visibility of the navigation pane (left) and the entry list pane (middle). The list
// pane is collapsed only while the navigation pane is. Each change saves the layout 500 ms after
// the last one of a burst.
class PaneLayoutStore : public QObject
{
    Q_OBJECT

public:
    explicit PaneLayoutStore(PreferenceStorage& storage, QObject* parent = nullptr);

    int leftPaneWidth() const { return m_left; }
    int middlePaneWidth() const { return m_middle; }
    bool leftCollapsed() const { return m_leftCollapsed; }
    bool middleCollapsed() const { return m_middleCollapsed; }

    void setLeftPaneWidth(double width);
    void setMiddlePaneWidth(double width);
    void collapseLeft();
    void collapseMiddle();
    void expandLeft();
    void expandMiddle();
    void loadPersistedWidths();

    bool hasPendingSave() const { return m_saveTimer.isActive(); }

Q_SIGNALS:
    void changed();
    void saved();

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
