#pragma once

#include <QString>
#include <QStringView>

namespace penlet::markdown {

// The language named by the first word of a fence's info string, or an empty string. An exact,
// case-insensitive match of a name or alias wins; failing that, the first language whose name or
// alias occurs inside the word (one- and two-character names only where they stand apart from
// other letters and digits). File extensions play no part.
QString resolveFenceLanguage(QStringView word);

} // namespace penlet::markdown
