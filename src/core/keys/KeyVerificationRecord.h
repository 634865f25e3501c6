#pragma once

#include "core/crypto/EncryptedEnvelope.h"
#include "core/crypto/KdfDescriptor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <variant>

namespace penlet::keys {

inline const QString INCONSISTENT_RECORD_MESSAGE = QStringLiteral(
    "Your account's encryption record is in an inconsistent state. Please contact support before signing in again "
    "— do not retry to avoid overwriting your notes.");
inline const QString NEWER_VERSION_MESSAGE = QStringLiteral(
    "This account uses a newer encryption version than this app supports. Please update Penlet to the latest version "
    "and try again.");
inline const QString RECORD_UNREADABLE_MESSAGE =
    QStringLiteral("Could not load your encryption record. Please check your connection and try again.");

// "\x0a1b…" (or "\X…") as hexadecimal pairs, any other text as Base64; null, an odd digit count,
// a non-hex pair or bad Base64 do not decode.
std::optional<QByteArray> decodeKdfSalt(const QJsonValue& value);
// The form records are written in: "\x" and two lower-case hex digits per byte.
QString encodeKdfSaltHex(const QByteArray& salt);

// A usable record: the blob to check a passphrase against and how to derive the key.
struct ReturningAccount
{
    crypto::EncryptedEnvelope blob;
    crypto::KdfDescriptor descriptor;
};
// A record this application cannot use; `message` is what the user is told.
struct RecordProblem
{
    QString message;
};

// Turns a stored key-verification record into a descriptor: "argon2id" with its salt and costs
// (each missing cost from the defaults), a missing or non-text algo as PBKDF2 with the legacy count
// and the user id as salt, any other algo as a newer version.
std::variant<ReturningAccount, RecordProblem> readKeyVerificationRecord(const QJsonObject& record,
                                                                         const QString& userId);

// The record a first-time setup inserts.
QJsonObject newKeyVerificationRecord(const QString& userId, const crypto::EncryptedEnvelope& blob,
                                     const crypto::KdfDescriptor& descriptor);

} // namespace penlet::keys
