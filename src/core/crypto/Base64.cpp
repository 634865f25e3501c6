#include "core/crypto/Base64.h"

#include "core/common/Error.h"
#include "core/crypto/Sodium.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define PENLET_BASE64_SSSE3 1
#endif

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

#ifdef PENLET_BASE64_SSSE3

// 16 bytes at a time with SSSE3 (present on every x86-64 CPU of the last fifteen years, checked at
// run time). Bodies are Base64-encoded on every save and decoded on every display, so this keeps
// the envelope close to the cost of the cipher itself.

bool hasSsse3()
{
    static const bool present = __builtin_cpu_supports("ssse3");
    return present;
}

// Encodes whole 12-byte blocks while 16 input bytes are readable; returns the bytes consumed.
__attribute__((target("ssse3"))) qsizetype encodeBlocks(const unsigned char* in, qsizetype length,
                                                        char16_t* out)
{
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    qsizetype i = 0;
    for (; i + 16 <= length; i += 12, out += 16) {
        __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), spread);
        // Move the four 6-bit fields of each 3-byte group into four bytes.
        const __m128i ac =
            _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
        const __m128i bd =
            _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
        const __m128i index = _mm_or_si128(ac, bd);
        // index + 65 for A-Z, +71 for a-z, -4 for digits, -19 for '+', -16 for '/'.
        __m128i shift = _mm_set1_epi8(65);
        shift =
            _mm_add_epi8(shift, _mm_and_si128(_mm_cmpgt_epi8(index, _mm_set1_epi8(25)), _mm_set1_epi8(6)));
        shift =
            _mm_add_epi8(shift, _mm_and_si128(_mm_cmpgt_epi8(index, _mm_set1_epi8(51)), _mm_set1_epi8(-75)));
        shift =
            _mm_add_epi8(shift, _mm_and_si128(_mm_cmpeq_epi8(index, _mm_set1_epi8(62)), _mm_set1_epi8(-15)));
        shift =
            _mm_add_epi8(shift, _mm_and_si128(_mm_cmpeq_epi8(index, _mm_set1_epi8(63)), _mm_set1_epi8(-12)));
        const __m128i ascii = _mm_add_epi8(index, shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(ascii, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(ascii, _mm_setzero_si128()));
    }
    return i;
}

__attribute__((target("ssse3"))) __m128i inRange(__m128i c, char low, char high)
{
    return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), c));
}

// Decodes 16-character groups of unpadded digits while 16 output bytes are writable; returns the
// characters consumed, or -1 for a character that is not a Base64 digit.
__attribute__((target("ssse3"))) qsizetype decodeBlocks(const char16_t* in, qsizetype length,
                                                        unsigned char* out, qsizetype outSpace)
{
    qsizetype i = 0;
    for (; i + 16 <= length && outSpace >= 16; i += 16, out += 12, outSpace -= 12) {
        // Saturating narrowing turns every character above 0xFF into 0xFF, which is rejected
        // below like every byte above 0x7F (they are negative as signed bytes).
        const __m128i c = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)));
        const __m128i upper = inRange(c, 'A', 'Z');
        const __m128i lower = inRange(c, 'a', 'z');
        const __m128i digit = inRange(c, '0', '9');
        const __m128i plus = _mm_cmpeq_epi8(c, _mm_set1_epi8('+'));
        const __m128i slash = _mm_cmpeq_epi8(c, _mm_set1_epi8('/'));
        const __m128i valid =
            _mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, _mm_or_si128(plus, slash)));
        if (_mm_movemask_epi8(valid) != 0xFFFF)
            return -1;
        __m128i shift = _mm_and_si128(upper, _mm_set1_epi8(-65));
        shift = _mm_or_si128(shift, _mm_and_si128(lower, _mm_set1_epi8(-71)));
        shift = _mm_or_si128(shift, _mm_and_si128(digit, _mm_set1_epi8(4)));
        shift = _mm_or_si128(shift, _mm_and_si128(plus, _mm_set1_epi8(19)));
        shift = _mm_or_si128(shift, _mm_and_si128(slash, _mm_set1_epi8(16)));
        const __m128i values = _mm_add_epi8(c, shift);
        // Join four 6-bit values into 24 bits per lane, then gather the 3 bytes of each lane.
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i lanes = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        const __m128i packed =
            _mm_shuffle_epi8(lanes, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    }
    return i;
}

#endif

} // namespace

QString encodeBase64(QByteArrayView bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype length = bytes.size();
    QString text((length + 2) / 3 * 4, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype i = 0;
#ifdef PENLET_BASE64_SSSE3
    if (hasSsse3()) {
        i = encodeBlocks(in, length, out);
        out += i / 3 * 4;
    }
#endif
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
    qsizetype fullGroups = padding == 0 ? length / 4 : length / 4 - 1;
#ifdef PENLET_BASE64_SSSE3
    if (hasSsse3()) {
        const qsizetype consumed = decodeBlocks(in, fullGroups * 4, out, bytes.size());
        if (consumed < 0)
            invalid();
        in += consumed;
        out += consumed / 4 * 3;
        fullGroups -= consumed / 4;
    }
#endif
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
