/*
 * Builds ZIP archives byte by byte for the reader tests, from RawMember values that may carry
 * false sizes, other methods, flags or a ready-made payload. buildZip writes each member's local
 * header and payload in turn while collecting a matching central directory record. It then appends
 * that directory and the end record that points to it. deflatedZeros and zerosCrc make a large
 * member of zero bytes and its CRC-32 while holding only 1 MiB of input at a time.
 */
#include "TestZip.h"

#include <QtEndian>

#include <zlib.h>

namespace penlet::transfer::test {
namespace {

// ZIP integer fields are little-endian, so both helpers write bytes in that order whatever the
// host is.
void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Negative window bits give raw deflate with no zlib header or trailer, which is the form ZIP
// method 8 stores. Level 1 keeps it fast.
QByteArray rawDeflate(const QByteArray& data)
{
    z_stream s{};
    deflateInit2(&s, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Sized with deflateBound, so a single Z_FINISH call fits the whole output; it is then cut
    // down to total_out.
    QByteArray out(static_cast<qsizetype>(deflateBound(&s, static_cast<uLong>(data.size()))),
                   Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(static_cast<qsizetype>(s.total_out));
    deflateEnd(&s);
    return out;
}

} // namespace

// Feeds the same 1 MiB zero buffer again and again, so memory grows only with the compressed
// output. Example: 60 MiB takes 60 passes, and the last one finishes the stream.
QByteArray deflatedZeros(qint64 size)
{
    z_stream s{};
    deflateInit2(&s, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    // The loop runs while left >= 0, so a size of 0 still makes one pass with take 0 and Z_FINISH,
    // which yields a valid empty stream.
    for (qint64 left = size; left >= 0;) {
        const qint64 take = std::min<qint64>(left, zeros.size());
        left -= take;
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        s.avail_in = static_cast<uInt>(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // Drains output in 64 KiB chunks. A chunk that deflate filled completely means more output
        // may be pending.
        do {
            s.next_out = reinterpret_cast<Bytef*>(chunk.data());
            s.avail_out = static_cast<uInt>(chunk.size());
            deflate(&s, flush);
            out.append(chunk.constData(), chunk.size() - s.avail_out);
        } while (s.avail_out == 0);
        // After the finishing pass all input has been used.
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&s);
    return out;
}

quint32 zerosCrc(qint64 size)
{
    const QByteArray zeros(1 << 20, '\0');
    // crc32 with a null buffer returns the starting value, which is also the result for size 0.
    uLong crc = crc32(0, Z_NULL, 0);
    for (qint64 left = size; left > 0; left -= zeros.size())
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()),
                    static_cast<uInt>(std::min<qint64>(left, zeros.size())));
    return static_cast<quint32>(crc);
}

QByteArray buildZip(const QList<RawMember>& members)
{
    QByteArray out;
    QByteArray central;
    for (const RawMember& m : members) {
        // A precompressed payload wins over deflate, and with neither the data is stored as is.
        const QByteArray payload = !m.precompressed.isEmpty() ? m.precompressed
                                   : m.deflate                ? rawDeflate(m.data)
                                                              : m.data;
        // The CRC is of the uncompressed data, unless a precompressed payload brings its own crc.
        const quint32 crc =
            !m.precompressed.isEmpty()
                ? m.crc
                : static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(m.data.constData()),
                                             static_cast<uInt>(m.data.size())));
        // A nonzero method overrides the field, so a header can name a method the payload does not
        // use.
        const quint16 method = m.method ? m.method : (m.deflate ? 8 : 0);
        // Bit 0 marks encryption and bit 11 marks a UTF-8 name.
        const quint16 flags = (m.encrypted ? 1 : 0) | (m.utf8Flag ? 0x800 : 0);
        // The uncompressed size field, which declaredSize may make false.
        const quint32 size = m.declaredSize.value_or(static_cast<quint32>(m.data.size()));
        // The local header's start, which the central record must point to.
        const auto offset = static_cast<quint32>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put32(out, 0); // time and date
        put32(out, crc);
        // The compressed size is always the real payload length, so a reader can always find the
        // next header.
        put32(out, static_cast<quint32>(payload.size()));
        put32(out, size);
        put16(out, static_cast<quint16>(m.name.size()));
        // No extra field, so the name is followed directly by the payload.
        put16(out, 0);
        out += m.name;
        out += payload;

        put32(central, 0x02014b50);
        // Version made by, then version needed to extract.
        put16(central, 20);
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put32(central, 0);
        put32(central, crc);
        put32(central, static_cast<quint32>(payload.size()));
        put32(central, size);
        put16(central, static_cast<quint16>(m.name.size()));
        put16(central, 0);
        // Comment length, disk number, internal and external attributes, all zero.
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += m.name;
    }
    // The end record must point to the first central record, which starts right after the last
    // payload.
    const auto centralOffset = static_cast<quint32>(out.size());
    out += central;
    put32(out, 0x06054b50);
    // Disk numbers: the whole archive is one disk.
    put16(out, 0);
    put16(out, 0);
    // Entry counts on this disk and in total are the same member count.
    put16(out, static_cast<quint16>(members.size()));
    put16(out, static_cast<quint16>(members.size()));
    put32(out, static_cast<quint32>(central.size()));
    put32(out, centralOffset);
    // No archive comment, so the end record is the last 22 bytes.
    put16(out, 0);
    return out;
}

} // namespace penlet::transfer::test
