#include "ui/frame/MainWindow.h"

#include "core/common/AppIdentity.h"

namespace penlet::ui {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(identity::productName());
    setMinimumSize(kMinimumSize);
    resize(kInitialSize);
}

} // namespace penlet::ui
