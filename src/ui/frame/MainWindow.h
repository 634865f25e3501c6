#pragma once

#include <QMainWindow>

namespace penlet::ui {

// The one application window. Its size record is fixed: 1100×760 at start, never below 720×480.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    static constexpr QSize kInitialSize{1100, 760};
    static constexpr QSize kMinimumSize{720, 480};
};

} // namespace penlet::ui
