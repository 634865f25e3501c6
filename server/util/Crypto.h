#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Thin wrappers over OpenSSL: a CSPRNG, hashes, HMAC and constant-time comparison.
namespace penlet::server::crypto {

std::string randomBytes(std::size_t count);
// Uniform in [0, bound) by rejection sampling, so codes carry no modulo bias.
std::uint32_t randomBelow(std::uint32_t bound);
std::string randomDigits(std::size_t count);
std::string randomAlphanumeric(std::size_t count);
std::string uuidV4();

std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
bool constantTimeEqual(std::string_view a, std::string_view b);

std::string toHex(std::string_view bytes);
std::string base64UrlEncode(std::string_view bytes);
// Empty result with ok=false on any character outside the URL-safe alphabet.
bool base64UrlDecode(std::string_view text, std::string& out);

} // namespace penlet::server::crypto
