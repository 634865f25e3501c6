#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace penlet::ui {

// F6 moves the focus to the next pane (Shift+F6 to the previous one), in reading order, skipping
// hidden and collapsed panes: the keyboard's way between panes whose contents keep Tab for
// themselves (the editor indents with it). A pane gets the focus on its first widget that takes
// Tab focus.
class PaneCycler : public QObject
{
    Q_OBJECT

public:
    // `panes` answers the panes as they are now (a layout may swap a placeholder for the real pane).
    PaneCycler(QWidget* scope, std::function<QList<QWidget*>()> panes);

    void cycle(bool forward);

private:
    std::function<QList<QWidget*>()> m_panes;
};

} // namespace penlet::ui
