/*
 * Judges a proposed passphrase in a fixed order and stops at the first rule that fails: trimmed
 * length, then the public-leak list, then character classes. Each refusal carries its message and
 * a strength from 0 to 2; an accepted passphrase rates 3 or 4.
 */
#include "core/crypto/PassphrasePolicy.h"

#include "core/crypto/PublicLeakList.h"

#include <QLatin1StringView>

#include <algorithm>

namespace penlet::crypto {

namespace {

struct CharacterClasses
{
    bool lower = false;
    bool upper = false;
    bool digit = false;
    bool other = false; // space, punctuation, any non-ASCII character

    int count() const { return int(lower) + int(upper) + int(digit) + int(other); }
};

CharacterClasses classify(const QString& text)
{
    CharacterClasses classes;
    // Works per UTF-16 code unit, so accented letters and both halves of a surrogate pair count as
    // other.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            classes.lower = true;
        else if (u >= u'A' && u <= u'Z')
            classes.upper = true;
        else if (u >= u'0' && u <= u'9')
            classes.digit = true;
        else
            classes.other = true;
    }
    return classes;
}

bool isPubliclyLeaked(const QString& text)
{
    // The input is lower-cased and the list is stored in lower case, so any capitalisation of a
    // listed entry matches.
    const QString lower = text.toLower();
    return std::any_of(PUBLIC_LEAK_LIST.begin(), PUBLIC_LEAK_LIST.end(), [&](std::string_view entry) {
        return lower == QLatin1StringView(entry.data(), static_cast<qsizetype>(entry.size()));
    });
}

PassphraseVerdict refuse(const QString& reason, int strength)
{
    return {false, reason, strength};
}

} // namespace

PassphraseVerdict validatePassphrasePolicy(const QString& passphrase)
{
    // Length is measured after trimming, so "  abc  " counts as 3 units.
    const QString text = passphrase.trimmed();
    const qsizetype length = text.size(); // UTF-16 code units, as the rule is stated
    if (length == 0)
        return refuse(QStringLiteral("Please enter a master key."), 0);
    // A short passphrase rates 0 below 6 units and 1 from 6 to 11 units.
    if (length < PASSPHRASE_MIN_LENGTH)
        return refuse(QStringLiteral("Master key must be at least %1 characters.").arg(PASSPHRASE_MIN_LENGTH),
                      length < 6 ? 0 : 1);
    if (isPubliclyLeaked(text))
        return refuse(QStringLiteral("That master key is on the public-leak list. "
                                     "Please choose something only you would think of."),
                      1);
    const CharacterClasses classes = classify(text);
    if (classes.count() < 3)
        return refuse(QStringLiteral("Mix at least three of: lowercase, UPPERCASE, digits, and symbols."), 2);
    // Strength 4 needs 20 or more units and all four classes. For example, a 15-unit passphrase
    // with all four classes rates 3.
    return {true, std::nullopt, length >= 20 && classes.count() == 4 ? 4 : 3};
}

} // namespace penlet::crypto
