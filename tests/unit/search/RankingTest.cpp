// Scores worked out by hand for tiny corpora. Each expectation is written as the arithmetic a
// person does on paper (idf = ln(1 + (N − n + 0.5) / (n + 0.5)); BM25+ with k 1.2, b 0.7, d 0.5;
// length = distinct tokens of the field before lower-casing).
#include "SearchTestCorpus.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace penlet::search {
namespace {

using test::indexOf;

// The index sums the same terms in another order; agreement to 1e-12 is exact for this purpose.
#define EXPECT_SCORE(actual, expected) EXPECT_NEAR(actual, expected, 1e-12)

SearchDocument content(const QString& id, const QString& text)
{
    return SearchDocument{id, {}, text, {}, u"note"_s, {}, {}};
}

double scoreOf(const SearchIndex& index, const QString& query, const QString& id)
{
    for (const SearchResult& r : index.query(query))
        if (r.id == id)
            return r.score;
    ADD_FAILURE() << id.toStdString() << " not found for " << query.toStdString();
    return 0;
}

// Content lengths: a 2, b 1, c 3 ("Cherry cherry date": Cherry and cherry are two tokens as
// written), so the average is 2.
class RankingTest : public ::testing::Test
{
protected:
    SearchIndex index = indexOf({content(u"a"_s, u"apple banana"_s), content(u"b"_s, u"apple"_s),
                                 content(u"c"_s, u"Cherry cherry date"_s)});
};

TEST_F(RankingTest, ExactMatchesFollowBm25Plus)
{
    // banana: n 1 of 3 → idf ln(1 + 2.5 / 1.5) = ln(8/3); a has length 2 = average:
    // 0.5 + 2.2 / (1 + 1.2 × (0.3 + 0.7 × 1)) = 0.5 + 2.2 / 2.2 = 1.5.
    EXPECT_SCORE(scoreOf(index, u"banana"_s, u"a"_s), std::log(8.0 / 3.0) * 1.5);
    // cherry: tf 2 in c of length 3 (1.5 × average): 0.5 + 4.4 / (2 + 1.2 × (0.3 + 1.05)).
    EXPECT_SCORE(scoreOf(index, u"CHERRY"_s, u"c"_s), std::log(8.0 / 3.0) * (0.5 + 4.4 / 3.62));
}

TEST_F(RankingTest, ShorterFieldsScoreHigher)
{
    // apple: n 2 → idf ln(1 + 1.5 / 2.5) = ln 1.6. a: length 2 → 1.5; b: length 1 (half the
    // average): 0.5 + 2.2 / (1 + 1.2 × (0.3 + 0.35)) = 0.5 + 2.2 / 1.78.
    const QList<SearchResult> results = index.query(u"apple"_s);
    ASSERT_EQ(test::idsOf(results), (QStringList{u"b"_s, u"a"_s}));
    EXPECT_SCORE(results[0].score, std::log(1.6) * (0.5 + 2.2 / 1.78));
    EXPECT_SCORE(results[1].score, std::log(1.6) * 1.5);
}

TEST_F(RankingTest, PrefixAndFuzzyMatchesAreWeightedByTheReachedTermsLength)
{
    // "ban" reaches banana (L 6, 3 extra): 0.375 × 6 / (6 + 0.9).
    EXPECT_SCORE(scoreOf(index, u"ban"_s, u"a"_s), 0.375 * 6 / 6.9 * std::log(8.0 / 3.0) * 1.5);
    // "bonana" (six units: one edit allowed) reaches banana at distance 1: 0.45 × 6 / 7.
    EXPECT_SCORE(scoreOf(index, u"bonana"_s, u"a"_s), 0.45 * 6 / 7 * std::log(8.0 / 3.0) * 1.5);
    // "bananas" (seven units) reaches banana by one deletion, again 0.45 × 6 / 7.
    EXPECT_SCORE(scoreOf(index, u"bananas"_s, u"a"_s), 0.45 * 6 / 7 * std::log(8.0 / 3.0) * 1.5);
}

TEST(RankingFieldsTest, ExactAndPrefixMatchesAddUpAndPrefixIsNotAlsoFuzzy)
{
    // Content lengths 2 and 1, average 1.5. "car" is exact in m and reaches "cart" by prefix
    // (0.375 × 4 / 4.3); cart is also one edit away but counts once. Both terms: n 1 of 2 →
    // ln 2; length 2: 0.5 + 2.2 / (1 + 1.2 × (0.3 + 0.7 × 4/3)) = 0.5 + 2.2 / 2.48.
    const SearchIndex index = indexOf({content(u"m"_s, u"car cart"_s), content(u"n"_s, u"bus"_s)});
    const double saturation = 0.5 + 2.2 / 2.48;
    EXPECT_SCORE(scoreOf(index, u"car"_s, u"m"_s), std::log(2.0) * saturation * (1 + 0.375 * 4 / 4.3));
}

TEST(RankingFieldsTest, FieldsAreBoostedTitleFourTagsTwoContentOne)
{
    // N 2, kiwi in one document per field → idf ln 2 in each field.
    // title: length 1, average 1 → 1.5; content: length 2, average 1.5 → 0.5 + 2.2 / 2.48;
    // tags: length 1, average 0.5 → 0.5 + 2.2 / (1 + 1.2 × (0.3 + 1.4)) = 0.5 + 2.2 / 3.04.
    const SearchIndex index = indexOf({
        SearchDocument{u"x"_s, u"Kiwi"_s, u"kiwi fruit"_s, u"kiwi"_s, u"note"_s, {}, {}},
        SearchDocument{u"y"_s, u"Fig"_s, u"fig"_s, {}, u"journal"_s, {}, {}},
    });
    const QList<SearchResult> results = index.query(u"kiwi"_s);
    ASSERT_EQ(results.size(), 1);
    EXPECT_SCORE(results[0].score,
                 std::log(2.0) * (4 * 1.5 + 1 * (0.5 + 2.2 / 2.48) + 2 * (0.5 + 2.2 / 3.04)));
    ASSERT_EQ(results[0].match.size(), 1);
    EXPECT_EQ(results[0].match[0].fields, (QStringList{u"title"_s, u"content"_s, u"tags"_s}));
    EXPECT_EQ(results[0].firstTerm, u"kiwi"_s);
    EXPECT_EQ(results[0].title, u"Kiwi"_s);
}

} // namespace
} // namespace penlet::search
