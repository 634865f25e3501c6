/*
 * Checks the fuzzy-matching parts of the search core against simple references: the edit bound for
 * each query length, the bounded Levenshtein distance, and the dictionary's trie walk and prefix
 * range. A full-matrix Levenshtein, kept in a single row, is the reference. The randomized test
 * compares the dictionary walk with a brute-force scan over the same vocabulary for bounds 0 to 3.
 * All distances count UTF-16 code units, not characters.
 */
#include "core/search/Levenshtein.h"
#include "core/search/SearchRanking.h"
#include "core/search/TermDictionary.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::search {
namespace {

// The textbook full matrix, as the reference for the banded and trie versions.
int fullLevenshtein(QStringView a, QStringView b)
{
    // row[j] holds the distance from the current prefix of a to the first j units of b. Before any
    // unit of a, reaching j units of b costs j insertions.
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous row's value at j - 1, because that cell is overwritten
        // before cell j needs it.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            // Cell j takes the cheapest of three moves: a match or substitution from the diagonal,
            // a deletion from above, or an insertion from the left.
            row[size_t(j)] =
                std::min({diagonal + (a[i - 1] == b[j - 1] ? 0 : 1), above + 1, row[size_t(j - 1)] + 1});
            // This cell's old value becomes the diagonal for cell j + 1.
            diagonal = above;
        }
    }
    // After the last unit of a, the final cell is the distance between the whole strings, for
    // example 3 for kitten and sitting.
    return row.back();
}

TEST(FuzzyTest, EditBoundIsAFifthOfTheLengthRoundedAtMostSix)
{
    // Each pair is a length and its bound. For example, 7 / 5 = 1.4 rounds to 1, 13 / 5 = 2.6
    // rounds to 3, and 40 / 5 = 8 is capped at 6.
    const std::pair<qsizetype, int> cases[] = {{1, 0},  {2, 0},  {3, 1},  {6, 1},  {7, 1}, {8, 2},
                                               {12, 2}, {13, 3}, {27, 5}, {28, 6}, {40, 6}};
    for (const auto& [length, bound] : cases)
        EXPECT_EQ(maxEditDistance(length), bound) << length;
}

TEST(FuzzyTest, BoundedLevenshteinCountsUtf16Edits)
{
    struct Case
    {
        QString a, b;
        int max, expected;
    };
    const Case cases[] = {
        {u"meetng"_s, u"meeting"_s, 1, 1}, {u"kitten"_s, u"sitting"_s, 3, 3},
        {u"kitten"_s, u"sitting"_s, 2, 3}, // over the bound: bound + 1
        {u"flaw"_s, u"lawn"_s, 2, 2},      {u"abc"_s, u"abc"_s, 0, 0},
        {u"abc"_s, u"abd"_s, 0, 1},        {u""_s, u"ab"_s, 2, 2},
        {u"ab"_s, u"abcd"_s, 1, 2},                                 // lengths alone exceed the bound
        {u"caf\u00e9"_s, u"cafe"_s, 1, 1}, {u"a😀"_s, u"a"_s, 2, 2}, // an astral character is two code units
    };
    // Each case runs in both argument orders, so the result must not depend on which string comes
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.a + u" / "_s + c.b).toStdString());
        EXPECT_EQ(boundedLevenshtein(c.a, c.b, c.max), c.expected);
        EXPECT_EQ(boundedLevenshtein(c.b, c.a, c.max), c.expected);
    }
}

// The trie walk over the sorted dictionary must find exactly what a brute-force scan finds,
// including terms that share long prefixes and terms skipped by pruning.
TEST(FuzzyTest, DictionaryWalkMatchesBruteForce)
{
    // The fixed seed makes the vocabulary and the queries the same on every run.
    QRandomGenerator random(7);
    // A five-letter alphabet makes words share long prefixes and fall within small distances of
    // the queries, which exercises pruning.
    const QString alphabet = u"abcde"_s;
    auto word = [&](int length) {
        QString w;
        for (int i = 0; i < length; ++i)
            w += alphabet.at(random.bounded(alphabet.size()));
        return w;
    };
    TermDictionary dictionary;
    QStringList vocabulary;
    // 300 words of 1 to 9 letters. Duplicates are likely, and each one is passed to the dictionary
    // as well.
    for (int i = 0; i < 300; ++i) {
        const QString w = word(1 + random.bounded(9));
        dictionary.addUnordered(w);
        vocabulary.append(w);
    }
    // addUnordered skips keeping the sort order, so restoreOrder runs once after all additions and
    // before the first lookup.
    dictionary.restoreOrder();
    // The walk is expected to report each distinct term once, so the brute-force list drops
    // repeats.
    vocabulary.removeDuplicates();
    for (int q = 0; q < 40; ++q) {
        const QString query = word(1 + random.bounded(10));
        for (int bound = 0; bound <= 3; ++bound) {
            std::vector<std::pair<std::uint32_t, int>> found;
            dictionary.findWithin(query, bound, found);
            QStringList walked;
            for (const auto& [id, distance] : found) {
                walked.append(dictionary.term(id).toString());
                // Each reported distance must be the exact distance, not just any value within the
                // bound.
                EXPECT_EQ(distance, fullLevenshtein(query, dictionary.term(id)));
            }
            QStringList expected;
            for (const QString& w : vocabulary) {
                if (fullLevenshtein(query, w) <= bound)
                    expected.append(w);
                // The bounded version must equal the exact distance up to the bound and bound + 1
                // past it.
                EXPECT_EQ(boundedLevenshtein(query, w, bound),
                          std::min(fullLevenshtein(query, w), bound + 1));
            }
            // The walk's order differs from the vocabulary's, so both lists are sorted before
            // comparing.
            walked.sort();
            expected.sort();
            ASSERT_EQ(walked, expected) << query.toStdString() << " within " << bound;
        }
    }
}

TEST(FuzzyTest, PrefixRangeHoldsExactlyTheTermsThatBeginWithIt)
{
    TermDictionary dictionary;
    for (const QString& w : {u"pro"_s, u"project"_s, u"prize"_s, u"projects"_s, u"prom"_s, u"apple"_s})
        dictionary.add(w);
    // prefixRange gives a half-open range [first, last) of positions in sorted(), which maps each
    // position to a term id.
    auto within = [&](const QString& prefix) {
        const auto [first, last] = dictionary.prefixRange(prefix);
        QStringList terms;
        for (std::size_t i = first; i < last; ++i)
            terms.append(dictionary.term(dictionary.sorted()[i]).toString());
        return terms;
    };
    EXPECT_EQ(within(u"proj"_s), (QStringList{u"project"_s, u"projects"_s}));
    // "pro" itself is included, while "prize" is left out because it diverges at the third letter.
    EXPECT_EQ(within(u"pro"_s), (QStringList{u"pro"_s, u"project"_s, u"projects"_s, u"prom"_s}));
    // A prefix that no term begins with must yield an empty range.
    EXPECT_EQ(within(u"q"_s), QStringList());
}

} // namespace
} // namespace penlet::search
