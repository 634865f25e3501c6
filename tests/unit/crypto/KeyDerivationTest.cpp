/*
 * Tests deriveMasterKeyV2 through its error messages, its output keys and the salt generator
 * beside it. A table of faulty descriptors fixes both the exact message and which problem is
 * reported when several apply. Key comparisons show that the algorithm string alone picks the
 * derivation path, and that each empty Argon2id cost falls back to its default on its own. Two
 * fresh salts must differ, and each must be ARGON2ID_SALT_BYTES long.
 */
#include "TestBytes.h"

#include "core/crypto/CryptoConstants.h"
#include "core/crypto/KeyDerivation.h"

using namespace penlet::crypto;
using namespace penlet::crypto::test;

namespace {

// Shared by every test here; the salt is 16 bytes, so it passes any salt-length check.
const QString passphrase = QStringLiteral("Tr0ubadour & horses");
const QByteArray salt = QByteArray("0123456789abcdef");

} // namespace

TEST(KeyDerivation, DescriptorProblemsAreReportedInOrder)
{
    // Descriptors list the algorithm, salt, iterations and then the three Argon2id costs in the
    // order of ARGON2ID_DEFAULTS.m, .t and .p; an empty brace leaves that field unset.
    struct Case
    {
        const char* name;
        KdfDescriptor descriptor;
        QString expected;
    };
    // With both iterations and salt missing, PBKDF2 reports iterations, so that check comes first.
    // A 7-byte salt passes the presence check, and the library then rejects it with its own text
    // after "Argon2id derivation failed: ".
    const Case cases[] = {
        {"argon2id without salt",
         {ALGO_ARGON2ID, {}, 1000u, {}, {}, {}},
         QStringLiteral("Argon2id requires a salt")},
        {"pbkdf2 without iterations",
         {ALGO_PBKDF2_SHA256, salt, {}, {}, {}, {}},
         QStringLiteral("PBKDF2 requires iterations")},
        {"pbkdf2 with zero iterations",
         {ALGO_PBKDF2_SHA256, salt, 0u, {}, {}, {}},
         QStringLiteral("PBKDF2 requires iterations")},
        {"iterations are checked before the salt",
         {ALGO_PBKDF2_SHA256, {}, {}, {}, {}, {}},
         QStringLiteral("PBKDF2 requires iterations")},
        {"pbkdf2 without salt",
         {ALGO_PBKDF2_SHA256, {}, 10u, {}, {}, {}},
         QStringLiteral("PBKDF2 requires salt")},
        {"an unknown algo is pbkdf2",
         {QStringLiteral("scrypt"), salt, {}, {}, {}, {}},
         QStringLiteral("PBKDF2 requires iterations")},
        {"argon2id salt under 8 bytes",
         {ALGO_ARGON2ID, QByteArray("1234567"), {}, 8u, 1u, 1u},
         QStringLiteral("Argon2id derivation failed: Salt is too short")},
        {"argon2id with zero lanes",
         {ALGO_ARGON2ID, salt, {}, 8u, 1u, 0u},
         QStringLiteral("Argon2id derivation failed: Too few lanes")},
    };
    // A descriptor that derives without throwing makes errorOf return "<no error>", so the row
    // fails under its name.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { deriveMasterKeyV2(passphrase, c.descriptor); }), c.expected) << c.name;
}

TEST(KeyDerivation, AlgorithmsGiveDifferentKeys)
{
    // All Argon2id costs are empty here, so the defaults apply; both paths must still yield 32
    // bytes.
    const MasterKey argon = deriveMasterKeyV2(passphrase, {ALGO_ARGON2ID, salt, {}, {}, {}, {}});
    const MasterKey pbkdf2 = deriveMasterKeyV2(passphrase, {ALGO_PBKDF2_SHA256, salt, 1000u, {}, {}, {}});
    EXPECT_EQ(argon.view().size(), 32);
    EXPECT_EQ(pbkdf2.view().size(), 32);
    EXPECT_FALSE(argon == pbkdf2);
    // Anything but "argon2id" takes the PBKDF2 road.
    EXPECT_TRUE(deriveMasterKeyV2(passphrase, {QString(), salt, 1000u, {}, {}, {}}) == pbkdf2);
}

TEST(KeyDerivation, MissingArgon2idCostsFallBackOneByOne)
{
    // Leaving every cost empty must equal passing the defaults explicitly.
    const MasterKey implicitDefaults = deriveMasterKeyV2(passphrase, {ALGO_ARGON2ID, salt, {}, {}, {}, {}});
    const MasterKey explicitDefaults = deriveMasterKeyV2(
        passphrase, {ALGO_ARGON2ID, salt, {}, ARGON2ID_DEFAULTS.m, ARGON2ID_DEFAULTS.t, ARGON2ID_DEFAULTS.p});
    // Only t is set; the key must differ, which shows that a single given cost is honoured while
    // the other two still fall back.
    const MasterKey onePass = deriveMasterKeyV2(passphrase, {ALGO_ARGON2ID, salt, {}, {}, 1u, {}});
    EXPECT_TRUE(implicitDefaults == explicitDefaults);
    EXPECT_FALSE(onePass == implicitDefaults);
}

TEST(KeyDerivation, SaltsAreFreshAndSixteenBytes)
{
    // Two calls in a row must give distinct salts.
    const QByteArray first = generateKdfSalt();
    const QByteArray second = generateKdfSalt();
    EXPECT_EQ(first.size(), ARGON2ID_SALT_BYTES);
    EXPECT_EQ(second.size(), ARGON2ID_SALT_BYTES);
    EXPECT_NE(first, second);
}
