/*
 * Tests naturalCompare and NaturalCollator, an ICU-based comparison that ignores case and accents
 * and orders runs of digits by their value. expectNaturalOrder holds the shared expectations and
 * is run both under the process default locale and under a POSIX locale. POSIX ids are mapped to
 * the root rules, which actualLocale() reports as "root"; the raw ICU test shows what that mapping
 * avoids.
 */
#include "core/entries/NaturalCompare.h"

#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace penlet::entries;

namespace {

// Only the sign of a comparison is specified, so results are reduced to -1, 0 or 1: for 42, (1) -
// (0) gives 1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

using Compare = std::function<int(QStringView, QStringView)>;

// The same expectations hold for the process default and for a POSIX default (LANG=C).
void expectNaturalOrder(const Compare& compare)
{
    QStringList names = {u"item10"_s, u"item2"_s, u"Item1"_s, u"b"_s, u"a"_s};
    // Only "< 0" is used, so the comparison serves as a strict ordering; stable_sort keeps input
    // order among names that compare equal.
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& x, const QString& y) { return compare(x, y) < 0; });
    EXPECT_EQ(names, (QStringList{u"a"_s, u"b"_s, u"Item1"_s, u"item2"_s, u"item10"_s}));

    const struct
    {
        QString a;
        QString b;
        int expected;
    } pairs[] = {
        {u"a"_s, u"A"_s, 0},
        {u"a"_s, u"\u00E1"_s, 0},
        {u"A"_s, u"\u00E1"_s, 0},
        {u"R\u00E9sum\u00E9"_s, u"resume"_s, 0},
        {u"Item1"_s, u"item1"_s, 0},
        {u"item2"_s, u"item10"_s, -1},
        {u"file 9.md"_s, u"file 10.md"_s, -1},
        {u"10"_s, u"9"_s, 1},
        {u"b"_s, u"\u00C1"_s, 1},
        {u""_s, u"a"_s, -1},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(QString(p.a + u" vs "_s + p.b).toStdString());
        // Each pair is checked both ways to show the comparison is antisymmetric. "10" after "9"
        // comes from numeric order, and "b" after "Á" holds because "Á" compares as "a".
        EXPECT_EQ(sign(compare(p.a, p.b)), p.expected);
        EXPECT_EQ(sign(compare(p.b, p.a)), -p.expected);
    }
}

TEST(NaturalCompare, OrdersNamesUnderTheDefaultLocale)
{
    expectNaturalOrder(naturalCompare);
}

TEST(NaturalCompare, PosixLocaleFallsBackToRootRules)
{
    const NaturalCollator posix("en_US_POSIX");
    // An en_US_POSIX collator reports "root" as its actual locale.
    EXPECT_STREQ(posix.actualLocale(), "root");
    expectNaturalOrder([&](QStringView a, QStringView b) { return posix.compare(a, b); });
}

// Why the fall-back exists: ICU's POSIX collation separates cases even at primary strength.
TEST(NaturalCompare, PosixRulesAreNotCaseBlind)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, decltype(&ucol_close)> raw(ucol_open("en_US_POSIX", &status),
                                                                ucol_close);
    ASSERT_TRUE(U_SUCCESS(status));
    ucol_setStrength(raw.get(), UCOL_PRIMARY);
    const char16_t a[] = u"a";
    const char16_t upperA[] = u"A";
    // The length 1 passes each one-character array without its terminator; at primary strength a
    // case-blind collator would return UCOL_EQUAL here.
    EXPECT_NE(ucol_strcoll(raw.get(), a, 1, upperA, 1), UCOL_EQUAL);
}

TEST(NaturalCompare, DefaultLocaleSetToPosixIsDetected)
{
    // Saves ICU's process-wide default so it can be put back before any expectation runs and other
    // tests see the locale unchanged.
    const std::string saved = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US_POSIX", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    const NaturalCollator collator(uloc_getDefault());
    // ICU functions do nothing when handed a failure status, so the status is reset before
    // restoring the default.
    status = U_ZERO_ERROR;
    uloc_setDefault(saved.c_str(), &status);

    EXPECT_STREQ(collator.actualLocale(), "root");
    EXPECT_EQ(collator.compare(u"Item1", u"item1"), 0);
}

TEST(NaturalCompare, RecognisesPosixLocaleIds)
{
    const struct
    {
        const char* id;
        bool posix;
    } ids[] = {
        {"en_US_POSIX", true}, {"C", true},   {"c", true}, {"POSIX", true},  {"en_US", false},
        {"de_DE", false},      {"sv", false}, {"", false}, {nullptr, false},
    };
    // "C" and "c" are both recognised; an empty id and a null pointer are not POSIX.
    for (const auto& c : ids) {
        SCOPED_TRACE(c.id ? c.id : "(null)");
        EXPECT_EQ(isPosixLocaleId(c.id), c.posix);
    }
}

TEST(NaturalCompare, OtherLocalesKeepTheirOwnRules)
{
    // Swedish sorts "ö" after "z"; the root rules treat it as "o".
    const NaturalCollator swedish("sv_SE");
    // An empty id gives the root rules, the comparison point for Swedish.
    const NaturalCollator root("");
    EXPECT_GT(swedish.compare(u"\u00F6", u"z"), 0);
    EXPECT_LT(root.compare(u"\u00F6", u"z"), 0);
    // A locale with its own ordering stays case-blind.
    EXPECT_EQ(swedish.compare(u"Item1", u"item1"), 0);
}

} // namespace
