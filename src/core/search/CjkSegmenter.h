#pragma once

#include <QStringView>

#include <vector>

// Word segmentation for the scripts that write words without spaces.
namespace penlet::search {

// Whether the code point is written in (or used by, per its script extensions) Han, Hiragana,
// Katakana or Hangul. Such characters are segmented by dictionary, not by spaces.
bool isCjk(char32_t codePoint);

// Appends the pieces of `token`: every run of CJK characters cut at ICU's word boundaries, the
// text between those runs unchanged. Views point into `token`.
void segmentCjk(QStringView token, std::vector<QStringView>& out);

} // namespace penlet::search
