#pragma once

#include "core/crypto/EncryptedEnvelope.h"
#include "core/store/EntryRecord.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

namespace penlet::store {

// A body ready to be written: encrypted, with the tags to index for it. Sealing touches no
// database and no shared state, so bulk writers seal on worker threads and only write on the
// database thread.
struct SealedBody
{
    crypto::EncryptedEnvelope envelope;
    QStringList tags;
};

// `leadingTags` come first, then the body's own hashtags; duplicates removed.
SealedBody sealEntryBody(const QString& markdown, QByteArrayView key, const QStringList& leadingTags = {});

// Saves an edited body: the encrypted content and the entry's tag rows in one transaction, so
// that a failure leaves neither half written. Every writer of a body goes through here.
void saveEntryBody(bridge::Connection& db, const Clock& clock, const QString& id, const QString& markdown,
                   QByteArrayView key);

// Creates an entry holding a sealed body, its tags indexed. Opens no transaction of its own: a bulk
// writer holds one around many entries. A failure leaves nothing of the entry behind: what was
// written is deleted again before the error is rethrown; should even that fail, the enclosing
// transaction is rolled back, so that a partial entry can never be committed (the writer then finds
// its transaction gone and its batch lost).
EntryRecord createEntryWithBody(bridge::Connection& db, const Clock& clock,
                                const std::optional<QString>& date, const QString& entryType,
                                const SealedBody& body);

} // namespace penlet::store
