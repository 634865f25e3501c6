#pragma once

#include "core/crypto/MasterKey.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace penlet::crypto {

// The printable form of the master key: its 44-character standard Base64. Throws a size error
// for a key other than 32 bytes.
QString masterKeyToRecoveryPhrase(QByteArrayView key);

// Throws "Invalid Base64 encoding" for text that is not canonical Base64 and
// "Invalid recovery key: expected 32 bytes, got {actual}" for any other length.
MasterKey recoveryPhraseToMasterKey(QStringView phrase);

} // namespace penlet::crypto
