/*
 * Tests the libsodium secretbox envelope. encrypt turns UTF-8 text into Base64 ciphertext and
 * nonce under a 32-byte key. decrypt reverses it and reports bad Base64, bad lengths, failed
 * authentication and non-UTF-8 bodies as distinct errors. The verification blob checks a key by
 * its known plaintext. sealRaw calls libsodium directly to build bodies that encrypt cannot
 * produce.
 */
#include "TestBytes.h"

#include "core/crypto/Base64.h"
#include "core/crypto/Envelope.h"
#include "core/crypto/Verification.h"

#include <sodium.h>

using namespace penlet::crypto;
using namespace penlet::crypto::test;

namespace {

// Two 32-byte keys that differ in every byte, for wrong-key cases.
const QByteArray key = repeated('\x42', 32);
const QByteArray otherKey = repeated('\x43', 32);
const QString decryptionFailed = QStringLiteral("Decryption failed - wrong key or corrupted data");
const QString invalidBase64 = QStringLiteral("Invalid Base64 encoding");

// Swaps one Base64 character at `index` for another valid one, keeping the text well formed.
QString alterCharacter(QString text, qsizetype index)
{
    // Any character becomes A, and A becomes B, so the text changes while staying within the
    // Base64 alphabet.
    text[index] = text[index] == u'A' ? u'B' : u'A';
    return text;
}

// Seals raw bytes under `key` exactly as the envelope does, for bodies encrypt() cannot produce.
EncryptedEnvelope sealRaw(const QByteArray& message)
{
    // crypto_secretbox_easy must not be called before libsodium is initialised.
    if (sodium_init() < 0)
        ADD_FAILURE() << "libsodium unavailable";
    // 24 bytes is the nonce size the envelope expects; its fixed value does not matter to these
    // tests.
    QByteArray nonce(24, '\x07');
    // The sealed output is the message plus a 16-byte authenticator.
    QByteArray sealed(message.size() + 16, '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()),
                          reinterpret_cast<const unsigned char*>(nonce.constData()),
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return {encodeBase64(sealed), encodeBase64(nonce)};
}

} // namespace

TEST(Envelope, EmptyTextSealsToTheAuthenticatorAlone)
{
    const EncryptedEnvelope envelope = encrypt(QString(), key);
    // An empty message seals to the 16-byte authenticator alone, which is 24 Base64 characters;
    // the 24-byte nonce encodes to 32.
    EXPECT_EQ(envelope.ciphertext.size(), 24);
    EXPECT_EQ(envelope.nonce.size(), 32);
    EXPECT_EQ(decrypt(envelope, key), QString());
}

TEST(Envelope, RoundTripsTextExactly)
{
    const QString texts[] = {
        QStringLiteral("# Title\n\nBody with #tag and a trailing space "),
        QStringLiteral("\uFEFFstarts with a byte order mark"),
        QStringLiteral("caf\u00e9 \u65e5\u672c\u8a9e \U0001F600 \u0000 nul inside"),
        QString(10000, u'x'),
    };
    for (const QString& text : texts) {
        const EncryptedEnvelope envelope = encrypt(text, key);
        // Ciphertext length is the UTF-8 byte count plus 16, so nothing else is added.
        EXPECT_EQ(decodeBase64(envelope.ciphertext).size(), text.toUtf8().size() + 16);
        EXPECT_EQ(decrypt(envelope, key), text);
    }
}

TEST(Envelope, EveryEncryptionDrawsAFreshNonce)
{
    const QString text = QStringLiteral("same text");
    const EncryptedEnvelope first = encrypt(text, key);
    const EncryptedEnvelope second = encrypt(text, key);
    // Random nonces make equal texts seal differently.
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_NE(first.ciphertext, second.ciphertext);
    EXPECT_EQ(decrypt(first, key), text);
    EXPECT_EQ(decrypt(second, key), text);
}

TEST(Envelope, DecryptRejectsBadInput)
{
    const EncryptedEnvelope good = encrypt(QStringLiteral("a body long enough to truncate"), key);
    struct Case
    {
        const char* name;
        EncryptedEnvelope envelope;
        QByteArray key;
        QString expected;
    };
    // Three bytes are cut and re-encoded, which is still valid Base64, so the failure comes from
    // authentication.
    const QString truncated = encodeBase64(decodeBase64(good.ciphertext).chopped(3));
    // The body is 30 bytes and seals to 46, one more than a multiple of 3, so its Base64 ends in
    // ==. Removing the padding must give a Base64 error, not a decryption one.
    const QString unpadded = QString(good.ciphertext).remove(u'=');
    ASSERT_NE(unpadded, good.ciphertext) << "the test body must need padding";
    // Empty ciphertext is valid Base64 that decodes to nothing, so it fails as decryption. Line
    // breaks, missing padding, spaces and foreign characters fail earlier, as Base64.
    const Case cases[] = {
        {"one ciphertext character changed",
         {alterCharacter(good.ciphertext, 5), good.nonce},
         key,
         decryptionFailed},
        {"one nonce character changed",
         {good.ciphertext, alterCharacter(good.nonce, 0)},
         key,
         decryptionFailed},
        {"wrong key", good, otherKey, decryptionFailed},
        {"truncated ciphertext", {truncated, good.nonce}, key, decryptionFailed},
        {"shorter than the authenticator", {encodeBase64("0123456789"), good.nonce}, key, decryptionFailed},
        {"empty ciphertext", {QString(), good.nonce}, key, decryptionFailed},
        {"line break in ciphertext",
         {good.ciphertext.left(8) + u'\n' + good.ciphertext.mid(8), good.nonce},
         key,
         invalidBase64},
        {"missing padding", {unpadded, good.nonce}, key, invalidBase64},
        {"trailing space in nonce", {good.ciphertext, good.nonce + u' '}, key, invalidBase64},
        {"foreign character",
         {good.ciphertext, QString(good.nonce).replace(0, 1, u'\u00e9')},
         key,
         invalidBase64},
        {"nonce of 16 bytes",
         {good.ciphertext, encodeBase64(repeated('\x01', 16))},
         key,
         QStringLiteral("Invalid nonce length: expected 24 bytes, got 16")},
        {"key of 31 bytes", good, repeated('\x42', 31),
         QStringLiteral("Invalid key length: expected 32 bytes, got 31")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { decrypt(c.envelope, c.key); }), c.expected) << c.name;
}

TEST(Envelope, EncryptRejectsAKeyOfTheWrongSize)
{
    EXPECT_EQ(errorOf([] { encrypt(QStringLiteral("x"), repeated('\x01', 33)); }),
              QStringLiteral("Invalid key length: expected 32 bytes, got 33"));
    EXPECT_EQ(errorOf([] { encrypt(QStringLiteral("x"), QByteArray()); }),
              QStringLiteral("Invalid key length: expected 32 bytes, got 0"));
}

TEST(Envelope, BodiesThatAreNotUtf8FailToDecode)
{
    // Each body is sealed under the right key, so authentication passes and only the UTF-8 check
    // can fail.
    const QByteArray bodies[] = {
        bytes({0x80}),                   // lone continuation byte
        bytes({'o', 'k', 0xC3}),         // truncated two-byte sequence
        bytes({0xE2, 0x82}),             // truncated three-byte sequence
        bytes({0xC0, 0xAF}),             // overlong "/"
        bytes({0xED, 0xA0, 0x80}),       // encoded surrogate
        bytes({0xF4, 0x90, 0x80, 0x80}), // beyond U+10FFFF
        bytes({0xFF}),                   // never valid
    };
    for (const QByteArray& body : bodies)
        EXPECT_EQ(errorOf([&] { decrypt(sealRaw(body), key); }),
                  QStringLiteral("Decrypted data is not valid UTF-8"))
            << body.toHex().toStdString();
    // A complete three-byte sequence decodes, so only bad sequences are rejected.
    EXPECT_EQ(decrypt(sealRaw(bytes({0xE2, 0x82, 0xAC})), key), QStringLiteral("\u20ac"));
}

TEST(Envelope, VerificationBlobProvesTheKey)
{
    const EncryptedEnvelope blob = createVerificationBlob(key);
    // The blob's plaintext is a fixed verification text.
    EXPECT_EQ(decrypt(blob, key), QStringLiteral("penlet-key-verified-v1"));
    EXPECT_TRUE(verifyMasterKey(blob, key));

    // verifyMasterKey returns false rather than throwing for each failure below: wrong key,
    // altered data, bad Base64 and wrong key length.
    EXPECT_FALSE(verifyMasterKey(blob, otherKey));
    EXPECT_FALSE(verifyMasterKey({alterCharacter(blob.ciphertext, 3), blob.nonce}, key));
    EXPECT_FALSE(verifyMasterKey({blob.ciphertext, alterCharacter(blob.nonce, 3)}, key));
    EXPECT_FALSE(verifyMasterKey({QStringLiteral("not base64!"), blob.nonce}, key));
    EXPECT_FALSE(verifyMasterKey(blob, repeated('\x42', 16)));
    // Opening is not enough: the text must be the verification text.
    EXPECT_FALSE(verifyMasterKey(encrypt(QStringLiteral("penlet-key-verified-v2"), key), key));
    // A body that opens but is not UTF-8 also yields false.
    EXPECT_FALSE(verifyMasterKey(sealRaw(bytes({0xFF})), key));
}
