#pragma once

#include "core/store/EntryRecord.h"

#include <QByteArrayView>
#include <QString>

namespace penlet::store {

// The Markdown of a stored body: a "PLAINTEXT" body is returned as it is, any other is decrypted
// with the key (a wrong key or damaged data throws the envelope's error).
QString readBody(const QString& blob, const QString& nonce, QByteArrayView key);

inline QString readEntryContent(const EntryRecord& entry, QByteArrayView key)
{
    return readBody(entry.encryptedBlob, entry.nonce, key);
}

} // namespace penlet::store
