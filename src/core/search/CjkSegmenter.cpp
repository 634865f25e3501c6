/*
 * Cuts a token into alternating CJK and non-CJK runs, sends each CJK run through ICU's word break
 * iterator and keeps the other runs whole. The iterator comes from wordBreaker(), one per thread,
 * and is given each run's text in turn. Every appended piece is a view into the caller's token.
 */
#include "core/search/CjkSegmenter.h"

#include <QChar>

#include <unicode/ubrk.h>
#include <unicode/uscript.h>

namespace penlet::search {
namespace {

// A word break iterator per thread: opening one loads ICU's rules and dictionaries, so it is kept
// for the thread's lifetime; iterators are not safe to share between threads.
class WordBreaker
{
public:
    WordBreaker()
    {
        UErrorCode status = U_ZERO_ERROR;
        // Opened without text, because split() sets the text for each run. If opening fails, the
        // null pointer makes every split keep its run whole.
        m_iterator = ubrk_open(UBRK_WORD, "root", nullptr, 0, &status);
        if (U_FAILURE(status))
            m_iterator = nullptr;
    }
    ~WordBreaker()
    {
        if (m_iterator)
            ubrk_close(m_iterator);
    }
    WordBreaker(const WordBreaker&) = delete;
    WordBreaker& operator=(const WordBreaker&) = delete;

    // Appends the words of a CJK run; without ICU's data the run stays one piece.
    void split(QStringView run, std::vector<QStringView>& out)
    {
        UErrorCode status = U_ZERO_ERROR;
        if (m_iterator)
            ubrk_setText(m_iterator, run.utf16(), int32_t(run.size()), &status);
        if (!m_iterator || U_FAILURE(status)) {
            out.push_back(run);
            return;
        }
        // Consecutive boundaries mark the pieces, from 0 up to the run's length, so together the
        // pieces cover the run with no gaps.
        int32_t start = ubrk_first(m_iterator);
        for (int32_t end = ubrk_next(m_iterator); end != UBRK_DONE; end = ubrk_next(m_iterator)) {
            if (end > start)
                out.push_back(run.sliced(start, end - start));
            start = end;
        }
    }

private:
    UBreakIterator* m_iterator = nullptr;
};

WordBreaker& wordBreaker()
{
    thread_local WordBreaker breaker;
    return breaker;
}

} // namespace

bool isCjk(char32_t codePoint)
{
    const auto c = UChar32(codePoint);
    return uscript_hasScript(c, USCRIPT_HAN) || uscript_hasScript(c, USCRIPT_HIRAGANA) ||
           uscript_hasScript(c, USCRIPT_KATAKANA) || uscript_hasScript(c, USCRIPT_HANGUL);
}

void segmentCjk(QStringView token, std::vector<QStringView>& out)
{
    const char16_t* units = token.utf16();
    const qsizetype size = token.size();
    qsizetype runStart = 0;
    bool runIsCjk = false;
    auto endRun = [&](qsizetype end) {
        if (end <= runStart)
            return;
        const QStringView run = token.sliced(runStart, end - runStart);
        if (runIsCjk)
            wordBreaker().split(run, out);
        else
            out.push_back(run);
    };
    for (qsizetype i = 0; i < size;) {
        char32_t c = units[i];
        qsizetype width = 1;
        // A surrogate pair is read as one code point, so a supplementary Han character is
        // classified whole; an unpaired surrogate stands alone.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            c = QChar::surrogateToUcs4(units[i], units[i + 1]);
            width = 2;
        }
        // Below U+1100 nothing is looked up, and the code point counts as non-CJK.
        const bool cjk = c >= 0x1100 && isCjk(c);
        // A change of kind closes the current run, so "ab漢字cd" gives the runs "ab", "漢字" and "cd".
        if (i == 0) {
            runIsCjk = cjk;
        } else if (cjk != runIsCjk) {
            endRun(i);
            runStart = i;
            runIsCjk = cjk;
        }
        i += width;
    }
    endRun(size);
}

} // namespace penlet::search
