#pragma once

#include "core/transfer/ArchiveMember.h"

#include <cstddef>
#include <cstdint>

namespace penlet::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    // fromRawData would not copy, but a parser may keep a view into the text; a copy keeps
    // AddressSanitizer's bounds exactly on the fuzzer's buffer size.
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// An input "path\ndata": the first line names the member (file names carry titles and folder
// tags), the rest is its content. Without a line break the whole input is the path.
inline transfer::ArchiveMember memberOf(const uint8_t* data, size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0)
        return {QString::fromUtf8(bytes), {}};
    return {QString::fromUtf8(bytes.left(lineEnd)), bytes.mid(lineEnd + 1)};
}

} // namespace penlet::fuzz
