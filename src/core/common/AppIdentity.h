#pragma once

#include <QString>

namespace penlet::identity {

// Fixed identity of the application; it names data folders, the credential-store service and
// the single-instance objects, so changing it orphans existing installations.
inline QString productName()
{
    return QStringLiteral("Penlet");
}
inline QString version()
{
    return QStringLiteral("1.2.1");
}
inline QString identifier()
{
    return QStringLiteral("com.penlet.desktop");
}
// Who makes it and where to reach them (the settings screen's contact row and credit line).
inline QString makerName()
{
    return QStringLiteral("Penlet Labs");
}
inline QString makerWebsite()
{
    return QStringLiteral("https://penlet.app");
}
inline QString supportEmail()
{
    return QStringLiteral("support@penlet.app");
}

} // namespace penlet::identity
