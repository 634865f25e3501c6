/*
 * Produces random values from OpenSSL's RAND_bytes, digests and HMACs, and the text encodings used
 * around them. randomBytes is the single entropy source: randomBelow draws four bytes at a time
 * from it, and randomDigits, randomAlphanumeric and uuidV4 build on those two. A failing generator
 * or HMAC call is thrown as std::runtime_error rather than returned.
 */
#include "util/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace penlet::server::crypto {

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    // RAND_bytes takes an int length; a zero count skips the call and yields an empty string.
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("the random number generator failed");
    return out;
}

std::uint32_t randomBelow(std::uint32_t bound)
{
    // limit is the largest multiple of bound that fits, and any draw at or above it is redrawn.
    // For bound 10, UINT32_MAX % 10 is 5, so limit is 4294967290 and values 0 to 4294967289 map
    // evenly onto the ten digits.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
    for (;;) {
        std::uint32_t value = 0;
        const std::string bytes = randomBytes(sizeof value);
        std::memcpy(&value, bytes.data(), sizeof value);
        if (value < limit)
            return value % bound;
    }
}

std::string randomDigits(std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += static_cast<char>('0' + randomBelow(10));
    return out;
}

std::string randomAlphanumeric(std::size_t count)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += alphabet[randomBelow(62)];
    return out;
}

std::string uuidV4()
{
    std::string b = randomBytes(16);
    // Forces the version nibble to 4 and the top two bits of byte 8 to 10, the RFC 4122 variant,
    // leaving 122 random bits.
    b[6] = static_cast<char>((static_cast<unsigned char>(b[6]) & 0x0F) | 0x40);
    b[8] = static_cast<char>((static_cast<unsigned char>(b[8]) & 0x3F) | 0x80);
    const std::string hex = toHex(b);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-'
        + hex.substr(20);
}

std::string sha256(std::string_view data)
{
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string hmacSha256(std::string_view key, std::string_view data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), digest.data(), &length))
        throw std::runtime_error("HMAC-SHA256 failed");
    // length is the digest size HMAC reports, 32 bytes for SHA-256.
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

bool constantTimeEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Unequal lengths return early, so timing reveals only the length; empty strings compare equal
    // without calling CRYPTO_memcmp.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string toHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

std::string base64UrlEncode(std::string_view bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Each group of three bytes becomes four characters. No '=' padding is written, so one
    // trailing byte gives two characters and two trailing bytes give three.
    while (i + 3 <= bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8)
            | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
        i += 3;
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (rest == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

bool base64UrlDecode(std::string_view text, std::string& out)
{
    out.clear();
    unsigned buffer = 0;
    int bits = 0;
    // Bits accumulate six at a time, and a byte is emitted whenever eight are available. For "QQ",
    // each 'Q' is 16: twelve bits give one byte, 0x41, with four bits left over.
    for (char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '-') v = 62;
        else if (c == '_') v = 63;
        else return false;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // Unpadded input leaves 0, 2 or 4 bits over. Six leftover bits mean a lone final character,
    // which cannot encode a byte, so the decode fails.
    return bits < 6;
}

} // namespace penlet::server::crypto
