#pragma once

#include <QString>

namespace penlet {

// A version 4 UUID in its 36-character lower-case hyphenated form, from the system CSPRNG.
QString newEntryId();

} // namespace penlet
