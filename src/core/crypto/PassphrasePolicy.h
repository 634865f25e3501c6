#pragma once

#include <QString>

#include <optional>

namespace penlet::crypto {

inline constexpr qsizetype PASSPHRASE_MIN_LENGTH = 12;

struct PassphraseVerdict
{
    bool ok = false;
    std::optional<QString> reason; // present exactly when ok is false
    int strength = 0;              // 0 (none) to 4 (strong)
};

// Judges a new passphrase: not empty, at least 12 UTF-16 code units, not on the public-leak
// list, at least three of the four character classes. Surrounding white space is ignored.
// Never throws.
PassphraseVerdict validatePassphrasePolicy(const QString& passphrase);

} // namespace penlet::crypto
