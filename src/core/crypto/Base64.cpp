#include "core/crypto/Base64.h"

#include "core/common/Error.h"
#include "core/crypto/Sodium.h"

#include <sodium.h>

#include <algorithm>

namespace penlet::crypto {

namespace {

constexpr int VARIANT = sodium_base64_VARIANT_ORIGINAL;

} // namespace

QString encodeBase64(QByteArrayView bytes)
{
    ensureSodium();
    const size_t textLength = sodium_base64_ENCODED_LEN(static_cast<size_t>(bytes.size()), VARIANT);
    // The encoded length counts the terminating NUL that libsodium writes.
    QByteArray text(static_cast<qsizetype>(textLength), Qt::Uninitialized);
    sodium_bin2base64(text.data(), textLength, reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<size_t>(bytes.size()), VARIANT);
    return QString::fromLatin1(text.constData(), text.size() - 1);
}

QByteArray decodeBase64(QStringView text)
{
    ensureSodium();
    // libsodium 1.0.18 mistakes some bytes above 0x7F for Base64 digits, so non-ASCII text is
    // refused here before it reaches the decoder.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        throw Error(QStringLiteral("Invalid Base64 encoding"));
    const QByteArray latin1 = text.toLatin1();
    QByteArray bytes(latin1.size() / 4 * 3 + 3, Qt::Uninitialized);
    size_t length = 0;
    // No characters to ignore and no end pointer: any white space or trailing junk fails.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<size_t>(bytes.size()),
                          latin1.constData(), static_cast<size_t>(latin1.size()), nullptr, &length, nullptr,
                          VARIANT) != 0)
        throw Error(QStringLiteral("Invalid Base64 encoding"));
    bytes.truncate(static_cast<qsizetype>(length));
    return bytes;
}

} // namespace penlet::crypto
