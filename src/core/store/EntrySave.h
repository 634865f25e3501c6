#pragma once

#include <QByteArrayView>
#include <QString>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

namespace penlet::store {

// Saves an edited body: the encrypted content and the entry's tag rows in one transaction, so
// that a failure leaves neither half written. Every writer of a body goes through here.
void saveEntryBody(bridge::Connection& db, const Clock& clock, const QString& id, const QString& markdown,
                   QByteArrayView key);

} // namespace penlet::store
