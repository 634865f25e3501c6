/*
 * Pins validatePassphrasePolicy's verdict (ok, reason, strength) against a table, and checks the
 * leak list it relies on. The table shows the reasons in the order they win: blank after trimming,
 * under 12 characters after trimming, listed as leaked regardless of case and padding, then fewer
 * than three character classes. Strength rises from 0 below 6 characters to 4 at 20 characters
 * with all four classes. Lengths count UTF-16 code units, so one emoji adds two.
 */
#include "TestBytes.h"

#include "core/crypto/PassphrasePolicy.h"
#include "core/crypto/PublicLeakList.h"

#include <algorithm>

using namespace penlet::crypto;
using namespace penlet::crypto::test;

namespace {

// Reasons are compared as exact text, so any wording change has to be made in both places.
const char* const empty = "Please enter a master key.";
const char* const tooShort = "Master key must be at least 12 characters.";
const char* const leaked =
    "That master key is on the public-leak list. Please choose something only you would think of.";
const char* const classes = "Mix at least three of: lowercase, UPPERCASE, digits, and symbols.";

} // namespace

TEST(PassphrasePolicy, VerdictTable)
{
    struct Case
    {
        QString passphrase;
        // nullptr marks an accepted passphrase, which must carry no reason at all.
        const char* reason; // nullptr: accepted
        int strength;
    };
    // Six emoji make 12 code units, which passes the length rule, yet they give only one class.
    // Leaked and too-short entries still get strength 1, while accepted ones without a capital
    // stop at 3.
    const Case cases[] = {
        {QString(), empty, 0},
        {QStringLiteral("   "), empty, 0},
        {QStringLiteral("aB3!e"), tooShort, 0},             // under 6
        {QStringLiteral("aB3!ef"), tooShort, 1},            // 6
        {QStringLiteral("Abc123!defg"), tooShort, 1},       // 11, mixed classes
        {QStringLiteral("   Abc123!defg   "), tooShort, 1}, // padding does not count
        {QStringLiteral("Administrator"), leaked, 1},
        {QStringLiteral("  PassWord1234 "), leaked, 1},
        {QStringLiteral("123456789012"), leaked, 1},
        {QStringLiteral("abcdefghijkl1"), classes, 2}, // two classes
        {QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"), classes, 2},
        {QStringLiteral("Abcdefghijk1"), nullptr, 3},         // one upper, ten lower, one digit
        {QStringLiteral("Abcdefghij\U0001F600"), nullptr, 3}, // an emoji is two code units and a symbol
        {QStringLiteral("Abcdefghijk\u00e9"), nullptr, 3},    // non-ASCII counts as a symbol
        {QStringLiteral("Abcdefghijklmnop12!"), nullptr, 3},  // 19, all four classes
        {QStringLiteral("Abcdefghijklmnop12!x"), nullptr, 4}, // 20, all four classes
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123!"), nullptr, 3}, // long, but no capital
    };
    for (const Case& c : cases) {
        const PassphraseVerdict verdict = validatePassphrasePolicy(c.passphrase);
        // toStdString labels each failure with the passphrase that caused it.
        EXPECT_EQ(verdict.ok, c.reason == nullptr) << c.passphrase.toStdString();
        if (c.reason)
            EXPECT_EQ(verdict.reason, QString::fromLatin1(c.reason)) << c.passphrase.toStdString();
        else
            EXPECT_FALSE(verdict.reason.has_value()) << c.passphrase.toStdString();
        EXPECT_EQ(verdict.strength, c.strength) << c.passphrase.toStdString();
    }
}

TEST(PassphrasePolicy, LeakListIsLowerCaseWithThreeReachableEntries)
{
    // Entries shorter than 12 characters are rejected as too short before the list is consulted,
    // so only entries of 12 or more can ever be reported; there must be exactly three such
    // entries.
    const auto reachable = std::count_if(PUBLIC_LEAK_LIST.begin(), PUBLIC_LEAK_LIST.end(),
                                         [](std::string_view entry) { return entry.size() >= 12; });
    EXPECT_EQ(reachable, 3);
    for (std::string_view entry : PUBLIC_LEAK_LIST) {
        const QString text = QString::fromLatin1(entry.data(), static_cast<qsizetype>(entry.size()));
        // Every entry must be lower case, as the mixed-case "  PassWord1234 " case still has to
        // match.
        EXPECT_EQ(text, text.toLower());
    }
}
