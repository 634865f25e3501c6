/*
 * Checks how a key verification record's JSON is read. Salts arrive as "\x"-prefixed hex or as
 * padded base64. readKeyVerificationRecord turns a record either into a ReturningAccount, with a
 * KDF descriptor and the encrypted blob, or into a RecordProblem carrying a fixed message.
 */
#include "core/crypto/CryptoConstants.h"
#include "core/keys/KeyVerificationRecord.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace penlet::keys {
namespace {

TEST(KeyVerificationRecord, SaltDecoding)
{
    // The "\x" prefix may be either case, and an empty hex part gives an empty salt. An odd digit
    // count, a non-hex digit and a sign are rejected. Base64 must keep its "==" padding, and null
    // or numeric values are rejected.
    const std::pair<QJsonValue, std::optional<QByteArray>> cases[] = {
        {QStringLiteral("\\x0a1bff"), QByteArray::fromHex("0a1bff")},
        {QStringLiteral("\\X0A1BFF"), QByteArray::fromHex("0a1bff")},
        {QStringLiteral("\\x"), QByteArray()},
        {QStringLiteral("\\x0a1"), std::nullopt},
        {QStringLiteral("\\x0g"), std::nullopt},
        {QStringLiteral("\\x+1"), std::nullopt},
        {QStringLiteral("AAECAw=="), QByteArray::fromHex("00010203")},
        {QStringLiteral("AAECAw"), std::nullopt},
        {QJsonValue::Null, std::nullopt},
        {QJsonValue(12), std::nullopt},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(decodeKdfSalt(value), expected) << QJsonDocument(QJsonArray{value}).toJson().toStdString();
    // Encoding writes lowercase hex after the "\x" prefix.
    EXPECT_EQ(encodeKdfSaltHex(QByteArray::fromHex("00ff10")), QStringLiteral("\\x00ff10"));
}

TEST(KeyVerificationRecord, RecordToDescriptor)
{
    const QString user = QStringLiteral("8f3c0f4e-2a4b-4c61-9d0e-3f1b2a7c9d10");
    const auto read = [&](const char* json) {
        return readKeyVerificationRecord(QJsonDocument::fromJson(json).object(), user);
    };
    {
        // argon2id with null params takes the defaults m=19456, t=2, p=1.
        const auto r = read(R"({"encrypted_blob":"c","nonce":"n","kdf_algo":"argon2id","kdf_salt":"\\x0102030405060708","kdf_params":null})");
        const auto& d = std::get<ReturningAccount>(r).descriptor;
        EXPECT_EQ(d.algo, QStringLiteral("argon2id"));
        EXPECT_EQ(d.salt, QByteArray::fromHex("0102030405060708"));
        EXPECT_EQ(d.m, 19456u);
        EXPECT_EQ(d.t, 2u);
        EXPECT_EQ(d.p, 1u);
        EXPECT_EQ(std::get<ReturningAccount>(r).blob.ciphertext, QStringLiteral("c"));
    }
    {
        // Params are read field by field; the missing t keeps its default of 2.
        const auto r = read(R"({"kdf_algo":"argon2id","kdf_salt":"\\x0102","kdf_params":{"m":65536,"p":4}})");
        const auto& d = std::get<ReturningAccount>(r).descriptor;
        EXPECT_EQ(d.m, 65536u);
        EXPECT_EQ(d.t, 2u);
        EXPECT_EQ(d.p, 4u);
    }
    // A missing, null or non-string algorithm falls back to pbkdf2_sha256 with the legacy
    // iteration count. The salt is then the user id's UTF-8 bytes, and a non-numeric kdf_iters is
    // ignored.
    for (const char* json : {R"({"kdf_algo":null,"kdf_iters":null})", R"({"kdf_iters":"many"})", R"({"kdf_algo":7})"}) {
        const auto r = read(json);
        const auto& d = std::get<ReturningAccount>(r).descriptor;
        EXPECT_EQ(d.algo, QStringLiteral("pbkdf2_sha256")) << json;
        EXPECT_EQ(d.iterations, crypto::PBKDF2_ITERATIONS_LEGACY) << json;
        EXPECT_EQ(d.salt, user.toUtf8()) << json;
    }
    // An explicit iteration count is kept as given.
    EXPECT_EQ(std::get<ReturningAccount>(read(R"({"kdf_algo":"pbkdf2_sha256","kdf_iters":310000})")).descriptor.iterations,
              310000u);
    // argon2id with a bad or missing salt is inconsistent; an unknown algorithm points to a newer
    // version.
    const std::pair<const char*, QString> problems[] = {
        {R"({"kdf_algo":"argon2id","kdf_salt":"\\x0a1"})", INCONSISTENT_RECORD_MESSAGE},
        {R"({"kdf_algo":"argon2id"})", INCONSISTENT_RECORD_MESSAGE},
        {R"({"kdf_algo":"scrypt"})", NEWER_VERSION_MESSAGE},
    };
    for (const auto& [json, message] : problems)
        EXPECT_EQ(std::get<RecordProblem>(read(json)).message, message) << json;
}

} // namespace
} // namespace penlet::keys
