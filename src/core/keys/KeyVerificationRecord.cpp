/*
 * Reads and writes the JSON record holding an account's encrypted blob and nonce and the KDF
 * settings for them. A record without kdf_algo counts as PBKDF2-SHA256, salted with the user id.
 * An Argon2id record must carry its own salt; its missing costs take defaults. Any other algorithm
 * is reported as a RecordProblem. New records are always written as Argon2id with a hex salt and a
 * null kdf_iters.
 */
#include "core/keys/KeyVerificationRecord.h"

#include "core/common/Error.h"
#include "core/crypto/Base64.h"
#include "core/crypto/CryptoConstants.h"

namespace penlet::keys {

namespace {

// Gives nothing for a missing params object, a missing key, a non-number or a negative value, so
// the caller's default applies; fractions are cut off by the cast.
std::optional<quint32> costFrom(const QJsonValue& params, const char* name)
{
    if (!params.isObject())
        return std::nullopt;
    const QJsonValue value = params.toObject().value(QLatin1String(name));
    if (!value.isDouble() || value.toDouble() < 0)
        return std::nullopt;
    return static_cast<quint32>(value.toDouble());
}

} // namespace

std::optional<QByteArray> decodeKdfSalt(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // A text starting with \x or \X is read as hex, two digits per byte; any other text is read as
    // base64.
    if (text.startsWith(u"\\x") || text.startsWith(u"\\X")) {
        const QString digits = text.mid(2);
        if (digits.size() % 2 != 0)
            return std::nullopt;
        QByteArray bytes;
        bytes.reserve(digits.size() / 2);
        for (qsizetype i = 0; i < digits.size(); i += 2) {
            bool ok = false;
            const QString pair = digits.mid(i, 2);
            const uint byte = pair.toUInt(&ok, 16);
            // toUInt tolerates a sign or a space inside a pair, such as "+f", which a strict byte
            // must not have, so those pairs are refused here.
            if (!ok || pair.startsWith(u'+') || pair.startsWith(u'-') || pair.contains(u' '))
                return std::nullopt;
            bytes.append(static_cast<char>(byte));
        }
        return bytes;
    }
    try {
        // A base64 text that fails to decode gives nothing rather than an exception.
        return crypto::decodeBase64(text);
    } catch (const Error&) {
        return std::nullopt;
    }
}

QString encodeKdfSaltHex(const QByteArray& salt)
{
    // Each byte becomes two lowercase hex digits after \x, the form decodeKdfSalt reads back; an
    // empty salt gives just \x.
    return QStringLiteral("\\x") + QString::fromLatin1(salt.toHex());
}

std::variant<ReturningAccount, RecordProblem> readKeyVerificationRecord(const QJsonObject& record,
                                                                         const QString& userId)
{
    const QJsonValue algoValue = record.value(QStringLiteral("kdf_algo"));
    const QString algo = algoValue.isString() ? algoValue.toString() : crypto::ALGO_PBKDF2_SHA256;
    ReturningAccount account;
    account.blob.ciphertext = record.value(QStringLiteral("encrypted_blob")).toString();
    account.blob.nonce = record.value(QStringLiteral("nonce")).toString();
    crypto::KdfDescriptor& d = account.descriptor;
    if (algo == crypto::ALGO_ARGON2ID) {
        d.algo = crypto::ALGO_ARGON2ID;
        d.salt = decodeKdfSalt(record.value(QStringLiteral("kdf_salt")));
        // Argon2id cannot run without its stored salt, so a missing or unreadable salt marks the
        // record inconsistent instead of taking a default.
        if (!d.salt)
            return RecordProblem{INCONSISTENT_RECORD_MESSAGE};
        const QJsonValue params = record.value(QStringLiteral("kdf_params"));
        d.m = costFrom(params, "m").value_or(crypto::ARGON2ID_DEFAULTS.m);
        d.t = costFrom(params, "t").value_or(crypto::ARGON2ID_DEFAULTS.t);
        d.p = costFrom(params, "p").value_or(crypto::ARGON2ID_DEFAULTS.p);
        return account;
    }
    if (algo == crypto::ALGO_PBKDF2_SHA256) {
        d.algo = crypto::ALGO_PBKDF2_SHA256;
        const QJsonValue iters = record.value(QStringLiteral("kdf_iters"));
        // A missing or non-numeric count, or one below 1, falls back to the legacy iteration
        // count.
        d.iterations = iters.isDouble() && iters.toDouble() >= 1 ? static_cast<quint32>(iters.toDouble())
                                                                 : crypto::PBKDF2_ITERATIONS_LEGACY;
        d.salt = userId.toUtf8();
        return account;
    }
    return RecordProblem{NEWER_VERSION_MESSAGE};
}

QJsonObject newKeyVerificationRecord(const QString& userId, const crypto::EncryptedEnvelope& blob,
                                     const crypto::KdfDescriptor& descriptor)
{
    // The casts to qint64 pick QJsonValue's 64-bit integer constructor for the cost numbers.
    return {
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("encrypted_blob"), blob.ciphertext},
        {QStringLiteral("nonce"), blob.nonce},
        {QStringLiteral("kdf_algo"), crypto::ALGO_ARGON2ID},
        {QStringLiteral("kdf_salt"), encodeKdfSaltHex(descriptor.salt.value_or(QByteArray()))},
        {QStringLiteral("kdf_params"),
         QJsonObject{{QStringLiteral("m"), static_cast<qint64>(descriptor.m.value_or(crypto::ARGON2ID_DEFAULTS.m))},
                     {QStringLiteral("t"), static_cast<qint64>(descriptor.t.value_or(crypto::ARGON2ID_DEFAULTS.t))},
                     {QStringLiteral("p"), static_cast<qint64>(descriptor.p.value_or(crypto::ARGON2ID_DEFAULTS.p))}}},
        {QStringLiteral("kdf_iters"), QJsonValue::Null},
    };
}

} // namespace penlet::keys
