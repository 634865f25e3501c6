/*
 * Splits text into token views at separators, line breaks and punctuation, handing any token that
 * contains a CJK character to segmentCjk and any other straight to the output; tokenize copies the
 * views into strings. termView lowercases a token, copying only when the text changes; termOf
 * returns an owned copy.
 */
#include "core/search/Tokenizer.h"

#include "core/search/CjkSegmenter.h"

#include <QChar>

#include <array>

namespace penlet::search {
namespace {

bool splitsCategory(QChar::Category category)
{
    switch (category) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// Most text is ASCII: its answers come from a table made once from the same categories.
const std::array<bool, 128> ASCII_SPLITS = [] {
    std::array<bool, 128> t{};
    for (char32_t c = 0; c < 128; ++c)
        t[c] = c == u'\n' || c == u'\r' || splitsCategory(QChar::category(c));
    return t;
}();

bool splits(char32_t c)
{
    if (c < 128)
        return ASCII_SPLITS[c];
    return splitsCategory(QChar::category(c));
}

} // namespace

void splitTokens(QStringView text, std::vector<QStringView>& out)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    // -1 means no token is open, so a run of splitting characters emits nothing. Example: "Hi,
    // there!" gives Hi and there.
    qsizetype start = -1;
    bool hasCjk = false;
    auto endToken = [&](qsizetype end) {
        if (start < 0)
            return;
        const QStringView token = text.sliced(start, end - start);
        if (hasCjk)
            segmentCjk(token, out);
        else
            out.push_back(token);
        start = -1;
        hasCjk = false;
    };
    for (qsizetype i = 0; i < size;) {
        char32_t c = units[i];
        qsizetype width = 1;
        // A valid surrogate pair is read as one code point; a lone surrogate is taken as itself.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            c = QChar::surrogateToUcs4(units[i], units[i + 1]);
            width = 2;
        }
        if (splits(c)) {
            endToken(i);
        } else {
            if (start < 0)
                start = i;
            // Nothing below U+1100 (Hangul Jamo) is CJK; the check is skipped for most text.
            if (c >= 0x1100 && !hasCjk && isCjk(c))
                hasCjk = true;
        }
        i += width;
    }
    endToken(size);
}

QStringList tokenize(QStringView text)
{
    std::vector<QStringView> views;
    splitTokens(text, views);
    QStringList tokens;
    tokens.reserve(qsizetype(views.size()));
    for (QStringView view : views)
        tokens.append(view.toString());
    return tokens;
}

// Returns a view of either the token or scratch, so the result is valid only while scratch is
// unchanged and the token's text lives.
QStringView termView(QStringView token, QString& scratch)
{
    const char16_t* units = token.utf16();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < token.size(); ++i) {
        const char16_t c = units[i];
        if (c >= 128) {
            // Full Unicode mapping (İ becomes i + U+0307); rare enough in most text to copy.
            scratch = token.toString().toLower();
            return scratch == token ? token : QStringView(scratch);
        }
        if (firstUpper < 0 && c >= u'A' && c <= u'Z')
            firstUpper = i;
    }
    // All-ASCII text without A–Z needs no copy. Example: Hello is written to scratch as hello;
    // hello comes back as the token itself.
    if (firstUpper < 0)
        return token;
    scratch.resize(token.size());
    // Only A–Z are shifted by 32 into the resized scratch; every other unit is copied as is.
    char16_t* out = reinterpret_cast<char16_t*>(scratch.data());
    for (qsizetype i = 0; i < token.size(); ++i) {
        const char16_t c = units[i];
        out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    return scratch;
}

QString termOf(QStringView token)
{
    QString scratch;
    return termView(token, scratch).toString();
}

} // namespace penlet::search
