#pragma once

#include <QMainWindow>

namespace penlet::ui {

// The one application window. Its size record is fixed: 1100×760 at start, never below 720×480.
// It carries the application menu; "Reload" only announces itself, the application decides
// what a reload tears down.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    static constexpr QSize kInitialSize{1100, 760};
    static constexpr QSize kMinimumSize{720, 480};

    // The product's web site, e.g. "penlet.app"; shown in Help as "Visit {domain}".
    static QString webDomain();

    // Un-minimises, raises and focuses the window (a second start asked for it).
    void bringToFront();

Q_SIGNALS:
    void reloadRequested();

private:
    void buildMenu();
};

} // namespace penlet::ui
