/*
 * Defines the blank set twice, as a switch for single characters and as a regex class body; the
 * two lists must stay equal.
 */
#include "core/common/TextBlanks.h"

using namespace Qt::StringLiterals;

namespace penlet {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    switch (u) {
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u' ':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // The run U+2000 to U+200A, written as the range \x{2000}-\x{200A} in blankClass().
        return u >= 0x2000 && u <= 0x200A;
    }
}

QString trimBlank(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    // Stops at begin, so an empty or all-blank text gives an empty string.
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString blankClass()
{
    return uR"(\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF})"_s;
}

} // namespace penlet
