/*
 * Table tests for the tokenizer. tokenize splits text into tokens as written, and termOf
 * lower-cases a token into the term that is indexed. The cases cover line breaks, separators,
 * punctuation inside and outside the BMP, symbols that stay inside tokens, and the segmentation of
 * Han, kana and Hangul set against scripts kept whole.
 */
#include "SearchTestCorpus.h"

#include "core/search/Tokenizer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::search {
namespace {

struct SplitCase
{
    // A label printed with any failure, so a failing row can be found in the table.
    const char* what;
    QString text;
    QStringList tokens;
};

void expectSplits(const std::vector<SplitCase>& cases)
{
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole list is compared, so order, count and the original case of each token all
        // matter.
        EXPECT_EQ(tokenize(c.text), c.tokens);
    }
}

// Underscore, guillemets and apostrophe split tokens, so "don't" becomes "don" and "t". Tabs and
// symbols such as + = $ | stay inside a token.
TEST(TokenizerTest, SplitsAtLineBreaksSeparatorsAndPunctuationOnly)
{
    expectSplits({
        {"punctuation and spaces", u"Hello, world!  Bye."_s, {u"Hello"_s, u"world"_s, u"Bye"_s}},
        {"a nested tag", u"#work/project-alpha"_s, {u"work"_s, u"project"_s, u"alpha"_s}},
        {"line breaks", u"one\r\ntwo\nthree\rfour"_s, {u"one"_s, u"two"_s, u"three"_s, u"four"_s}},
        {"unicode separators", u"a\u00a0b\u2028c\u2029d\u3000e"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {"connector, quotes, apostrophe",
         u"snake_case «quoted» don't"_s,
         {u"snake"_s, u"case"_s, u"quoted"_s, u"don"_s, u"t"_s}},
        {"punctuation outside the BMP", u"left\U0001039Fright"_s, {u"left"_s, u"right"_s}},
        {"tabs do not split", u"a\tb"_s, {u"a\tb"_s}},
        {"symbols do not split",
         u"1+1=2 $5 ^x `y` a|b ~z <w> 👍ok"_s,
         {u"1+1=2"_s, u"$5"_s, u"^x"_s, u"`y`"_s, u"a|b"_s, u"~z"_s, u"<w>"_s, u"👍ok"_s}},
        {"nothing but separators", u"  ... \n"_s, {}},
        {"empty", QString(), {}},
    });
}

// Only case changes: é stays é, and Greek capitals map to their lower-case forms.
TEST(TokenizerTest, TermsAreLowerCasedWithoutFoldingAccents)
{
    const std::pair<QString, QString> cases[] = {
        {u"MIXED123"_s, u"mixed123"_s},
        {u"Café"_s, u"café"_s},
        {u"ÉCOLE"_s, u"école"_s},
        {u"İstanbul"_s, u"i\u0307stanbul"_s}, // full mapping: a dotted capital I keeps its dot
        {u"ΑΘΗΝΑ"_s, u"αθηνα"_s},
        {u"already"_s, u"already"_s},
    };
    for (const auto& [token, term] : cases)
        EXPECT_EQ(termOf(token), term) << token.toStdString();
}

// Hangul is split only at its space here, while Han and kana runs are cut into words, including a
// switch from Latin to CJK inside one token.
TEST(TokenizerTest, SegmentsHanKanaAndHangulButKeepsOtherScriptsWhole)
{
    expectSplits({
        {"Japanese",
         u"東京都に住んでいます"_s,
         {u"東京"_s, u"都"_s, u"に"_s, u"住"_s, u"んで"_s, u"い"_s, u"ます"_s}},
        {"Chinese", u"我喜欢北京。"_s, {u"我"_s, u"喜欢"_s, u"北京"_s}},
        {"Katakana", u"コーヒーを飲む"_s, {u"コーヒー"_s, u"を"_s, u"飲む"_s}},
        {"Hangul", u"서울에서 살아요"_s, {u"서울에서"_s, u"살아요"_s}},
        {"CJK inside a Latin token", u"iPhone用ケース"_s, {u"iPhone"_s, u"用"_s, u"ケース"_s}},
        {"Latin", u"Naïve résumé, coöperate"_s, {u"Naïve"_s, u"résumé"_s, u"coöperate"_s}},
        {"Cyrillic and Greek", u"Привет мир Καλημέρα"_s, {u"Привет"_s, u"мир"_s, u"Καλημέρα"_s}},
        {"Thai has no spaces but is not segmented", u"สวัสดีครับ"_s, {u"สวัสดีครับ"_s}},
    });
}

} // namespace
} // namespace penlet::search
