/*
 * Tests the conversion between a 32-byte key and its Base64 recovery phrase in both directions.
 * Decoding is strict: stray whitespace or a missing character is reported as invalid Base64, while
 * well-formed Base64 of the wrong length is reported with the byte count it decoded to.
 */
#include "TestBytes.h"

#include "core/crypto/Base64.h"
#include "core/crypto/RecoveryPhrase.h"

using namespace penlet::crypto;
using namespace penlet::crypto::test;

TEST(RecoveryPhrase, RoundTripsTheKey)
{
    QByteArray keyBytes;
    // The char cast wraps values past 255 (i=8 gives 256, stored as 0), so the key mixes high and
    // low bytes.
    for (int i = 0; i < 32; ++i)
        keyBytes.append(static_cast<char>(i * 7 + 200));
    const QString phrase = masterKeyToRecoveryPhrase(keyBytes);
    // 32 bytes encode to 43 characters plus one '=' of padding, giving 44.
    EXPECT_EQ(phrase.size(), 44);
    EXPECT_TRUE(phrase.endsWith(u'='));
    EXPECT_EQ(recoveryPhraseToMasterKey(phrase).view().toByteArray(), keyBytes);
}

TEST(RecoveryPhrase, RefusesWhatIsNotAKey)
{
    const QString good = masterKeyToRecoveryPhrase(repeated('\x09', 32));
    const std::pair<QString, QString> cases[] = {
        {encodeBase64(repeated('\x09', 31)),
         QStringLiteral("Invalid recovery key: expected 32 bytes, got 31")},
        {encodeBase64(repeated('\x09', 33)),
         QStringLiteral("Invalid recovery key: expected 32 bytes, got 33")},
        {QString(), QStringLiteral("Invalid recovery key: expected 32 bytes, got 0")},
        {good.chopped(1), QStringLiteral("Invalid Base64 encoding")},
        {good + u'\n', QStringLiteral("Invalid Base64 encoding")},
        {u' ' + good, QStringLiteral("Invalid Base64 encoding")},
    };
    for (const auto& [phrase, expected] : cases)
        EXPECT_EQ(errorOf([&] { recoveryPhraseToMasterKey(phrase); }), expected) << phrase.toStdString();
    EXPECT_EQ(errorOf([] { masterKeyToRecoveryPhrase(repeated('\x09', 31)); }),
              QStringLiteral("Invalid key length: expected 32 bytes, got 31"));
}
