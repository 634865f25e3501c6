#include "core/common/AppIdentity.h"
#include "ui/frame/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(penlet::identity::productName());
    QApplication::setApplicationVersion(penlet::identity::version());
    QApplication::setOrganizationDomain(penlet::identity::identifier());

    penlet::ui::MainWindow window;
    window.show();
    return QApplication::exec();
}
