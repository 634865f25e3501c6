#include "SearchTestCorpus.h"

#include "core/search/SearchSnippet.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::search {
namespace {

using test::idsOf;
using test::indexOfBodies;

// e1 … e6, as bodies would arrive from the store.
const QStringList BODIES = {
    u"# Work plan\nTasks for the quarter\n#work/project-alpha\n"_s,
    u"# Ideas\nSome projects to start soon\n"_s,
    u"# Weekly\nThe meeting ran late\n"_s,
    u"# Meeting notes\nagenda items\n"_s,
    u"# Groceries\napples and pears\n"_s,
    u"# 日記\n東京都に住んでいます\n"_s,
};

class SearchIndexTest : public ::testing::Test
{
protected:
    SearchIndex index = indexOfBodies(BODIES);

    QStringList found(const QString& query) { return idsOf(index.query(query)); }
    static QStringList sorted(QStringList ids)
    {
        ids.sort();
        return ids;
    }
};

TEST_F(SearchIndexTest, TermsMatchExactlyByPrefixOrWithinTheEditBound)
{
    struct Case
    {
        QString query;
        QStringList ids; // in any order
    };
    const Case cases[] = {
        {u"proj"_s, {u"e1"_s, u"e2"_s}},    // the tag term "project" and the word "projects"
        {u"alpha"_s, {u"e1"_s}},            // a later segment of a nested tag
        {u"meetng"_s, {u"e3"_s, u"e4"_s}},  // six units allow one edit: meeting
        {u"meetin"_s, {u"e3"_s, u"e4"_s}},  // prefix
        {u"MEETING"_s, {u"e3"_s, u"e4"_s}}, // queries are lower-cased too
        {u"metting"_s, {u"e3"_s, u"e4"_s}}, // one substitution
        {u"mteeing"_s, {}},                 // a transposition is two edits
        {u"ap"_s, {u"e5"_s}},               // two units: prefix only, no edit
        {u"東京"_s, {u"e6"_s}},             // a word inside text without spaces
        {u"住んでいます"_s, {u"e6"_s}},
        {u"   "_s, {}},
        {u"?!"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(sorted(found(c.query)), c.ids);
    }
}

TEST_F(SearchIndexTest, EveryQueryTermMustMatch)
{
    EXPECT_EQ(found(u"meeting late"_s), QStringList{u"e3"_s});
    EXPECT_EQ(found(u"meetng agenda"_s), QStringList{u"e4"_s});
    EXPECT_EQ(found(u"work pears"_s), QStringList());
    EXPECT_EQ(found(u"meeting zzzz"_s), QStringList());
}

TEST_F(SearchIndexTest, TitleMatchOutranksTheSameWordInTheBody)
{
    EXPECT_EQ(found(u"meeting"_s), (QStringList{u"e4"_s, u"e3"_s}));
}

TEST_F(SearchIndexTest, ResultsCarryTheStoredFieldsAndWhatMatched)
{
    const QList<SearchResult> results = index.query(u"proj work"_s);
    ASSERT_EQ(results.size(), 1);
    const SearchResult& r = results.first();
    EXPECT_EQ(r.id, u"e1"_s);
    EXPECT_EQ(r.title, u"Work plan"_s);
    EXPECT_EQ(r.entryType, u"note"_s);
    EXPECT_GT(r.score, 0);
    // In query order: proj reached project (the tag line is in the body too); work is exact.
    ASSERT_EQ(r.match.size(), 2);
    EXPECT_EQ(r.match[0], (MatchedTerm{u"project"_s, {u"content"_s, u"tags"_s}}));
    EXPECT_EQ(r.match[1], (MatchedTerm{u"work"_s, {u"title"_s, u"content"_s, u"tags"_s}}));
    EXPECT_EQ(r.firstTerm, u"project"_s);
}

TEST_F(SearchIndexTest, LimitKeepsTheBest)
{
    const QList<SearchResult> all = index.query(u"t"_s, 100);
    ASSERT_GE(all.size(), 3);
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1].score, all[i].score);
    EXPECT_EQ(idsOf(index.query(u"t"_s, 2)), idsOf(all.mid(0, 2)));
    EXPECT_TRUE(index.query(u"t"_s, 0).isEmpty());
}

TEST_F(SearchIndexTest, ReplacingAndRemovingDocumentsUpdatesTermsAndStatistics)
{
    // The same documents added one by one, replaced and removed must rank exactly like an index
    // loaded in one go with the final documents.
    std::vector<AnalyzedBatch> one(1);
    DocumentAnalyzer analyzer(one.front());
    store::EntryRecord entry;
    entry.entryType = u"note"_s;
    auto add = [&](const QString& id, const QString& body) {
        AnalyzedBatch batch;
        DocumentAnalyzer single(batch);
        entry.id = id;
        single.add(makeSearchDocument(entry, body));
        index.upsert(batch);
    };
    add(u"e3"_s, u"# Weekly\nThe standup ran late\n"_s); // replaces e3
    add(u"e7"_s, u"# Zebra crossing\nmeeting point\n"_s);
    EXPECT_TRUE(index.remove(u"e5"_s));
    EXPECT_FALSE(index.remove(u"e5"_s));

    QStringList finalBodies = BODIES;
    finalBodies[2] = u"# Weekly\nThe standup ran late\n"_s;
    SearchIndex expected = indexOfBodies(finalBodies);
    expected.remove(u"e5"_s);
    AnalyzedBatch extra;
    DocumentAnalyzer extraAnalyzer(extra);
    entry.id = u"e7"_s;
    extraAnalyzer.add(makeSearchDocument(entry, u"# Zebra crossing\nmeeting point\n"_s));
    expected.upsert(extra);

    EXPECT_EQ(index.documentCount(), 6);
    for (const QString& query : {u"meeting"_s, u"standup"_s, u"zebra"_s, u"apples"_s, u"late"_s, u"t"_s}) {
        SCOPED_TRACE(query.toStdString());
        const QList<SearchResult> got = index.query(query);
        const QList<SearchResult> want = expected.query(query);
        ASSERT_EQ(idsOf(got), idsOf(want));
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i].score, want[i].score, 1e-12);
    }
    EXPECT_EQ(found(u"meeting"_s), (QStringList{u"e4"_s, u"e7"_s}));
}

TEST(SearchSnippetTest, SubtitleCutAt140Characters)
{
    const QString longLine(141, u'x');
    EXPECT_EQ(searchSnippet(u"# Only a title\n\n---\n"_s), QString());
    EXPECT_EQ(searchSnippet(u"# Title\n\nSecond **line**\n"_s), u"Second line"_s);
    EXPECT_EQ(searchSnippet(u"# Title\n"_s + longLine), QString(140, u'x') + QChar(0x2026));
    EXPECT_EQ(searchSnippet(u"# Title\n"_s + longLine.left(140)), QString(140, u'x'));
}

} // namespace
} // namespace penlet::search
