/*
 * Walks a ZIP archive's central directory straight from its bytes to find members whose stored
 * name contains a NUL byte. centralDirectoryOffset locates the end record, following its zip64
 * form when the 32-bit offset is saturated. membersWithNulInName then steps through the fixed
 * 46-byte headers, counting them from 0 in directory order.
 */
#include "core/transfer/RawZipNames.h"

#include <QtEndian>

#include <cstring>

namespace penlet::transfer {
namespace {

constexpr quint32 CENTRAL_HEADER = 0x02014b50;
constexpr quint32 END_OF_DIRECTORY = 0x06054b50;
constexpr quint32 ZIP64_LOCATOR = 0x07064b50;
constexpr quint32 ZIP64_END = 0x06064b50;
constexpr qsizetype END_RECORD_SIZE = 22;
constexpr qsizetype MAX_COMMENT = 0xFFFF;

template <typename T> bool readLe(QByteArrayView bytes, qint64 at, T& value)
{
    if (at < 0 || at + qint64(sizeof(T)) > bytes.size())
        return false;
    value = qFromLittleEndian<T>(bytes.data() + at);
    return true;
}

// The offset of the central directory, from the end record (or its zip64 form); -1 if not found.
qint64 centralDirectoryOffset(QByteArrayView bytes)
{
    // The end record lies within 22 fixed bytes plus a comment of at most 0xFFFF bytes from the
    // end of the archive, so the backward scan stops there.
    const qint64 lowest = std::max<qint64>(0, bytes.size() - END_RECORD_SIZE - MAX_COMMENT);
    for (qint64 at = bytes.size() - END_RECORD_SIZE; at >= lowest; --at) {
        quint32 signature = 0;
        if (!readLe(bytes, at, signature) || signature != END_OF_DIRECTORY)
            continue;
        quint32 offset = 0;
        if (!readLe(bytes, at + 16, offset))
            return -1;
        if (offset != 0xFFFFFFFFu)
            return offset;
        quint32 locator = 0;
        quint64 zip64End = 0;
        quint32 zip64Signature = 0;
        quint64 offset64 = 0;
        // The zip64 locator lies 20 bytes before the end record and holds the zip64 end record's
        // offset at +8; that record holds the directory offset at +48.
        if (!readLe(bytes, at - 20, locator) || locator != ZIP64_LOCATOR ||
            !readLe(bytes, at - 20 + 8, zip64End) || !readLe(bytes, qint64(zip64End), zip64Signature) ||
            zip64Signature != ZIP64_END || !readLe(bytes, qint64(zip64End) + 48, offset64) ||
            offset64 > quint64(bytes.size()))
            return -1;
        return qint64(offset64);
    }
    return -1;
}

} // namespace

QSet<qsizetype> membersWithNulInName(QByteArrayView bytes)
{
    QSet<qsizetype> found;
    qint64 at = centralDirectoryOffset(bytes);
    if (at < 0)
        return found;
    quint32 signature = 0;
    // The walk stops at the first record without the central-header signature or with a truncated
    // name, keeping what it found so far.
    for (qsizetype index = 0; readLe(bytes, at, signature) && signature == CENTRAL_HEADER; ++index) {
        quint16 nameLength = 0, extraLength = 0, commentLength = 0;
        if (!readLe(bytes, at + 28, nameLength) || !readLe(bytes, at + 30, extraLength) ||
            !readLe(bytes, at + 32, commentLength) || at + 46 + nameLength > bytes.size())
            break;
        if (std::memchr(bytes.data() + at + 46, 0, nameLength))
            found.insert(index);
        at += 46 + qint64(nameLength) + extraLength + commentLength;
    }
    return found;
}

} // namespace penlet::transfer
