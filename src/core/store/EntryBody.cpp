/*
 * Turns a stored blob into Markdown: the plaintext marker passes through unchanged, and every
 * other nonce goes to decryption.
 */
#include "core/store/EntryBody.h"

#include "core/crypto/Envelope.h"

namespace penlet::store {

QString readBody(const QString& blob, const QString& nonce, QByteArrayView key)
{
    if (nonce == PLAINTEXT_NONCE)
        return blob;
    return crypto::decrypt(crypto::EncryptedEnvelope{blob, nonce}, key);
}

} // namespace penlet::store
