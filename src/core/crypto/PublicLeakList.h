#pragma once

#include <array>
#include <string_view>

namespace penlet::crypto {

// Commonly leaked passphrases, lower case, compared by exact equality with the lower-cased
// input. The length rule runs first, so only the entries of 12 or more characters can ever
// match: keep exactly three of those (a row of digits, a word with digits, an account word).
inline constexpr std::array<std::string_view, 40> PUBLIC_LEAK_LIST{
    "123456",    "123456789",   "12345678",     "12345",        "1234567",       "1234567890", "password",
    "password1", "password123", "qwerty",       "qwerty123",    "qwertyuiop",    "abc123",     "111111",
    "000000",    "123123",      "654321",       "1q2w3e4r",     "iloveyou",      "admin",      "letmein",
    "welcome",   "monkey",      "dragon",       "football",     "baseball",      "sunshine",   "princess",
    "master",    "shadow",      "superman",     "trustno1",     "passw0rd",      "starwars",   "whatever",
    "qazwsx",    "zaq12wsx",    "123456789012", "password1234", "administrator",
};

} // namespace penlet::crypto
