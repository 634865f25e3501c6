#include "core/crypto/Base64.h"

#include "core/common/Error.h"
#include "core/crypto/Sodium.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace penlet::crypto {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

[[noreturn]] void invalid()
{
    throw Error(QStringLiteral("Invalid Base64 encoding"));
}

// Two output characters for every 12-bit group, so a 3-byte block is two lookups.
constexpr std::array<std::array<char16_t, 2>, 4096> makePairTable()
{
    std::array<std::array<char16_t, 2>, 4096> table{};
    for (int i = 0; i < 4096; ++i)
        table[i] = {static_cast<char16_t>(ALPHABET[i >> 6]), static_cast<char16_t>(ALPHABET[i & 63])};
    return table;
}
constexpr auto PAIRS = makePairTable();

// One table per position in a 4-character group, holding the digit already shifted into place;
// anything that is not a digit sets a bit above the 24 data bits, so one test covers the group.
constexpr std::uint32_t BAD = 0xFF000000u;
constexpr std::array<std::uint32_t, 256> makeDigitTable(int shift)
{
    std::array<std::uint32_t, 256> table{};
    table.fill(BAD);
    for (std::uint32_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(ALPHABET[i])] = i << shift;
    return table;
}
constexpr auto D0 = makeDigitTable(18);
constexpr auto D1 = makeDigitTable(12);
constexpr auto D2 = makeDigitTable(6);
constexpr auto D3 = makeDigitTable(0);

std::uint32_t digits(const char16_t* in, int count)
{
    // Characters above 0xFF would alias table entries, so they are caught here.
    char16_t wide = 0;
    for (int i = 0; i < count; ++i)
        wide |= in[i];
    if (wide & 0xFF00)
        return BAD;
    std::uint32_t value = D0[in[0]] | D1[in[1]];
    if (count > 2)
        value |= D2[in[2]];
    if (count > 3)
        value |= D3[in[3]];
    return value;
}

} // namespace

QString encodeBase64(QByteArrayView bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype length = bytes.size();
    QString text((length + 2) / 3 * 4, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
    for (; i + 3 <= length; i += 3, out += 4) {
        const std::uint32_t block =
            (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        std::memcpy(out, PAIRS[block >> 12].data(), 2 * sizeof(char16_t));
        std::memcpy(out + 2, PAIRS[block & 0xFFF].data(), 2 * sizeof(char16_t));
    }
    if (const qsizetype rest = length - i; rest > 0) {
        const std::uint32_t block =
            (std::uint32_t(in[i]) << 16) | (rest == 2 ? std::uint32_t(in[i + 1]) << 8 : 0);
        out[0] = static_cast<char16_t>(ALPHABET[block >> 18]);
        out[1] = static_cast<char16_t>(ALPHABET[(block >> 12) & 63]);
        out[2] = rest == 2 ? static_cast<char16_t>(ALPHABET[(block >> 6) & 63]) : u'=';
        out[3] = u'=';
    }
    return text;
}

QByteArray decodeBase64(QStringView text)
{
    const qsizetype length = text.size();
    if (length % 4 != 0)
        invalid();
    if (length == 0)
        return {};
    const char16_t* in = text.utf16();
    // Padding may only close the last group: "xx==" or "xxx=".
    const int padding = in[length - 1] != u'=' ? 0 : in[length - 2] != u'=' ? 1 : 2;
    QByteArray bytes(length / 4 * 3 - padding, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    const qsizetype fullGroups = padding == 0 ? length / 4 : length / 4 - 1;
    for (qsizetype g = 0; g < fullGroups; ++g, in += 4, out += 3) {
        const std::uint32_t value = digits(in, 4);
        if (value & BAD)
            invalid();
        out[0] = static_cast<unsigned char>(value >> 16);
        out[1] = static_cast<unsigned char>(value >> 8);
        out[2] = static_cast<unsigned char>(value);
    }
    if (padding > 0) {
        const std::uint32_t value = digits(in, 4 - padding);
        // Canonical text leaves the bits below the last byte zero.
        const std::uint32_t unused = padding == 1 ? 0xFFu : 0xFFFFu;
        if ((value & BAD) || (value & unused))
            invalid();
        out[0] = static_cast<unsigned char>(value >> 16);
        if (padding == 1)
            out[1] = static_cast<unsigned char>(value >> 8);
    }
    return bytes;
}

QString encodeBase64Secret(QByteArrayView bytes)
{
    ensureSodium();
    constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
    const size_t textLength = sodium_base64_ENCODED_LEN(static_cast<size_t>(bytes.size()), variant);
    // The encoded length counts the terminating NUL that libsodium writes.
    QByteArray text(static_cast<qsizetype>(textLength), Qt::Uninitialized);
    sodium_bin2base64(text.data(), textLength, reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<size_t>(bytes.size()), variant);
    QString result = QString::fromLatin1(text.constData(), text.size() - 1);
    sodium_memzero(text.data(), static_cast<size_t>(text.size()));
    return result;
}

QByteArray decodeBase64Secret(QStringView text)
{
    ensureSodium();
    // libsodium 1.0.18 mistakes some bytes above 0x7F for Base64 digits, so non-ASCII text is
    // refused before it reaches the decoder.
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        invalid();
    QByteArray latin1 = text.toLatin1();
    QByteArray bytes(latin1.size() / 4 * 3 + 3, Qt::Uninitialized);
    size_t length = 0;
    // No characters to ignore and no end pointer: any white space or trailing junk fails.
    const int result = sodium_base642bin(
        reinterpret_cast<unsigned char*>(bytes.data()), static_cast<size_t>(bytes.size()), latin1.constData(),
        static_cast<size_t>(latin1.size()), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    sodium_memzero(latin1.data(), static_cast<size_t>(latin1.size()));
    if (result != 0) {
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
        invalid();
    }
    bytes.truncate(static_cast<qsizetype>(length));
    return bytes;
}

} // namespace penlet::crypto
