// Known-answer vectors from the published standards, proving that each primitive is the one its
// name promises and that our wrappers pass parameters through unchanged.
#include "TestBytes.h"

#include "core/crypto/Base64.h"
#include "core/crypto/Envelope.h"
#include "core/crypto/KeyDerivation.h"
#include "core/crypto/Secretbox.h"

#include <argon2.h>
#include <sodium.h>

using namespace penlet::crypto;
using namespace penlet::crypto::test;

namespace {

struct Pbkdf2Vector
{
    const char* password;
    const char* salt;
    quint32 iterations;
    const char* firstBlockHex; // the first 32 bytes of the published output
};

} // namespace

TEST(CryptoStandards, Pbkdf2HmacSha256Vectors)
{
    const Pbkdf2Vector vectors[] = {
        // RFC 7914 section 11 (dkLen 64; its first block is the 32-byte key).
        {"passwd", "salt", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
        // The widely published "password"/"salt" vectors for HMAC-SHA256.
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const auto& v : vectors) {
        KdfDescriptor descriptor{ALGO_PBKDF2_SHA256, QByteArray(v.salt), v.iterations, {}, {}, {}};
        const MasterKey key = deriveMasterKeyV2(QString::fromLatin1(v.password), descriptor);
        EXPECT_EQ(key.view().toByteArray(), hex(v.firstBlockHex)) << v.password << " c=" << v.iterations;
    }
}

TEST(CryptoStandards, Argon2idRfc9106Vector)
{
    // RFC 9106 section 5.3: Argon2id v0x13, m=32 KiB, t=3, p=4, with secret and associated data.
    QByteArray password = repeated('\x01', 32);
    QByteArray salt = repeated('\x02', 16);
    QByteArray secret = repeated('\x03', 8);
    QByteArray ad = repeated('\x04', 12);
    QByteArray tag(32, '\0');
    argon2_context context{};
    context.out = reinterpret_cast<uint8_t*>(tag.data());
    context.outlen = 32;
    context.pwd = reinterpret_cast<uint8_t*>(password.data());
    context.pwdlen = 32;
    context.salt = reinterpret_cast<uint8_t*>(salt.data());
    context.saltlen = 16;
    context.secret = reinterpret_cast<uint8_t*>(secret.data());
    context.secretlen = 8;
    context.ad = reinterpret_cast<uint8_t*>(ad.data());
    context.adlen = 12;
    context.t_cost = 3;
    context.m_cost = 32;
    context.lanes = 4;
    context.threads = 4;
    context.version = ARGON2_VERSION_13;
    ASSERT_EQ(argon2_ctx(&context, Argon2_id), ARGON2_OK);
    EXPECT_EQ(tag, hex("0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"));
}

TEST(CryptoStandards, Argon2idDefaultsMatchAnIndependentImplementation)
{
    // libsodium carries its own Argon2id (one lane, 16-byte salt): at our defaults it must agree
    // with the derivation byte for byte.
    const QByteArray salt = hex("000102030405060708090a0b0c0d0e0f");
    const QString passphrase = QStringLiteral("correct horse battery staple \u00e9");
    const QByteArray utf8 = passphrase.toUtf8();
    ASSERT_GE(sodium_init(), 0);
    QByteArray expected(32, '\0');
    ASSERT_EQ(crypto_pwhash(reinterpret_cast<unsigned char*>(expected.data()), 32, utf8.constData(),
                            static_cast<unsigned long long>(utf8.size()),
                            reinterpret_cast<const unsigned char*>(salt.constData()), 2, 19456 * 1024,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    const MasterKey key = deriveMasterKeyV2(passphrase, {ALGO_ARGON2ID, salt, {}, {}, {}, {}});
    EXPECT_EQ(key.view().toByteArray(), expected);
}

TEST(CryptoStandards, Argon2idPassesSaltLengthAndLanesThrough)
{
    // Records may carry salts other than 16 bytes and several lanes, which libsodium cannot
    // express; compare with the reference library's own one-call API instead.
    const QByteArray password = repeated('\x01', 32);
    const QByteArray salt = repeated('\x02', 8);
    QByteArray expected(32, '\0');
    ASSERT_EQ(argon2id_hash_raw(3, 32, 4, password.constData(), 32, salt.constData(), 8, expected.data(), 32),
              ARGON2_OK);
    const MasterKey key =
        deriveMasterKeyV2(QString::fromLatin1(password), {ALGO_ARGON2ID, salt, {}, 32u, 3u, 4u});
    EXPECT_EQ(key.view().toByteArray(), expected);
}

namespace {

// The classic secretbox vector of the NaCl distribution (tests/secretbox.c).
const QByteArray naclKey = hex("1b27556473e985d462cd51197a9a46c76009549eac6474f206c4ee0844f68389");
const QByteArray naclNonce = hex("69696ee955b62b73cd62bda875fc73d68219e0036b7a0b37");
const QByteArray naclMessage =
    hex("be075fc53c81f2d5cf141316ebeb0c7b5228c52a4c62cbd44b66849b64244ffce5ecbaaf33bd751a1ac728d45e6c6129"
        "6cdc3c01233561f41db66cce314adb310e3be8250c46f06dceea3a7fa1348057e2f6556ad6b1318a024a838f21af1fde"
        "048977eb48f59ffd4924ca1c60902e52f0a089bc76897040e082f937763848645e0705");
const QByteArray naclSealed =
    hex("f3ffc7703f9400e52a7dfb4b3d3305d98e993b9f48681273c29650ba32fc76ce48332ea7164d96a4476fb8c531a1186a"
        "c0dfc17c98dce87b4da7f011ec48c97271d2c20f9b928fe2270d6fb863d51738b48eeee314a7cc8ab932164548e526ae"
        "90224368517acfeabd6bb3732bc0e9da99832b61ca01b6de56244a9e88d5f9b37973f622a43d14a6599b1f654cb45a74"
        "e355a5");

} // namespace

TEST(CryptoStandards, SecretboxNaClVector)
{
    EXPECT_EQ(secretboxSeal(naclMessage, naclNonce, naclKey), naclSealed);
    EXPECT_EQ(secretboxOpen(naclSealed, naclNonce, naclKey), naclMessage);
}

TEST(CryptoStandards, DecryptOpensStandardSecretboxOutput)
{
    // The vector's message is not text, so a decrypt that authenticated and opened it correctly
    // reports a decoding failure — not an authentication failure.
    const EncryptedEnvelope envelope{encodeBase64(naclSealed), encodeBase64(naclNonce)};
    EXPECT_EQ(errorOf([&] { decrypt(envelope, naclKey); }),
              QStringLiteral("Decrypted data is not valid UTF-8"));
}

TEST(CryptoStandards, Base64Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(encodeBase64(QByteArray(plain)), QString::fromLatin1(encoded));
        EXPECT_EQ(decodeBase64(QString::fromLatin1(encoded)), QByteArray(plain));
        EXPECT_EQ(encodeBase64Secret(QByteArray(plain)), QString::fromLatin1(encoded));
        EXPECT_EQ(decodeBase64Secret(QString::fromLatin1(encoded)), QByteArray(plain));
    }
}
