#pragma once

#include <QString>
#include <QStringView>

namespace penlet {

// The white-space set of the text rules: the blanks an ECMAScript "\s" or trim() knows (ASCII
// blanks, line terminators, NBSP, the Unicode space separators and the byte-order mark). Bodies
// imported from other tools often start with a BOM or carry NBSPs, so QString::trimmed()'s set
// (no BOM, but U+0085) would clean them differently.
bool isBlank(QChar c);

// Removes leading and trailing characters for which isBlank() holds.
QString trimBlank(QStringView text);

// The same set as a regular-expression class body, for building patterns: "[%1]" matches one
// blank, "[^%1]" one non-blank.
QString blankClass();

} // namespace penlet
