/*
 * Converts between the master key and its Base64 recovery phrase, zeroing the decoded bytes on
 * every exit.
 */
#include "core/crypto/RecoveryPhrase.h"

#include "core/common/Error.h"
#include "core/crypto/Base64.h"
#include "core/crypto/CryptoConstants.h"
#include "core/crypto/KeyChecks.h"
#include "core/crypto/WipeBytes.h"

namespace penlet::crypto {

QString masterKeyToRecoveryPhrase(QByteArrayView key)
{
    requireKeySize(key);
    return encodeBase64Secret(key);
}

MasterKey recoveryPhraseToMasterKey(QStringView phrase)
{
    QByteArray bytes = decodeBase64Secret(phrase);
    if (bytes.size() != KEY_BYTES) {
        // The length is captured for the message before the buffer is zeroed.
        const qsizetype actual = bytes.size();
        wipeBytes(&bytes);
        throw Error(
            QStringLiteral("Invalid recovery key: expected %1 bytes, got %2").arg(KEY_BYTES).arg(actual));
    }
    MasterKey key = MasterKey::fromBytes(bytes);
    // fromBytes has copied the bytes into the key, so the decoded buffer is zeroed before
    // returning.
    wipeBytes(&bytes);
    return key;
}

} // namespace penlet::crypto
