/*
 * Reports a fatal start-up reason on standard error and, when there is a real screen, in a modal
 * critical box titled with the product name.
 */
#include "host/StartupFailure.h"

#include "core/common/AppIdentity.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace penlet::host {

QMessageBox* StartupFailure::makeBox(const QString& reason)
{
    auto* box = new QMessageBox(QMessageBox::Critical, identity::productName(),
                                QStringLiteral("%1 could not start.").arg(identity::productName()), QMessageBox::Ok);
    box->setInformativeText(reason);
    box->setObjectName(QStringLiteral("startupFailure"));
    return box;
}

void StartupFailure::report(const QString& reason)
{
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    // Flushed before the box blocks, so the text reaches a log or terminal even if the box is
    // never closed.
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    const std::unique_ptr<QMessageBox> box(makeBox(reason));
    box->exec();
}

} // namespace penlet::host
