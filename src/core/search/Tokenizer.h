#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The one reading of text shared by the index and its queries.
namespace penlet::search {

// Appends the tokens of `text` to `out`, in order, as views into `text` (never empty, case kept).
// Every run of line breaks (LF, CR), Unicode separators (Zs, Zl, Zp) and Unicode punctuation (P*)
// ends a token; tabs, other control characters and symbols ("+", "=", "$", "^") do not.
// Inside a token, each run of Han, Hiragana, Katakana or Hangul is cut further at ICU's word
// boundaries (those scripts write words without spaces); text in any other script stays whole.
void splitTokens(QStringView text, std::vector<QStringView>& out);

// The tokens of `text` as strings (tests, queries).
QStringList tokenize(QStringView text);

// The index term of a token: lower-cased by Unicode's full mapping, accents kept.
QString termOf(QStringView token);
// The same without copying when it can: the token itself when it has no upper case, otherwise a
// view of `scratch`, which it overwrites.
QStringView termView(QStringView token, QString& scratch);

} // namespace penlet::search
