#pragma once

#include <QByteArrayView>
#include <QSet>

namespace penlet::transfer {

// The central-directory indices of members whose stored name holds a NUL byte. libzip turns such
// a byte into a space, which would let "a<NUL>.md" through as "a .md"; the raw directory is read
// here so that those names are refused as written. An archive this walk cannot follow answers an
// empty set (libzip then reports what is wrong with it).
QSet<qsizetype> membersWithNulInName(QByteArrayView archive);

} // namespace penlet::transfer
