#pragma once

#include <QtGlobal>

// The bounds on what an import unpacks and parses. The archive is held in memory whole, so these
// limits are what keeps a hostile or mistaken archive from exhausting it.
namespace penlet::transfer {

// A member whose data is larger is left out (never inflated past this point).
inline constexpr qint64 MAX_MEMBER_BYTES = 50LL * 1024 * 1024;
// The sum of kept members above which the whole archive is refused.
inline constexpr qint64 MAX_ARCHIVE_BYTES = 200LL * 1024 * 1024;
// One "/"-separated segment of a member name, in UTF-8 bytes.
inline constexpr qsizetype MAX_SEGMENT_BYTES = 255;
// A member larger than this is not parsed (skipped as too_large), except native files.
inline constexpr qint64 MAX_PARSE_BYTES = 5LL * 1024 * 1024;
// The head of a file read to tell JSON formats apart.
inline constexpr qsizetype SNIFF_BYTES = 2048;

} // namespace penlet::transfer
