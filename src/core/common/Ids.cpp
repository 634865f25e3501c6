#include "core/common/Ids.h"

#include <QUuid>

namespace penlet {

QString newEntryId()
{
    // QUuid::createUuid draws from QRandomGenerator::system(), the operating system's CSPRNG.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace penlet
