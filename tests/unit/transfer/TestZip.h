#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace penlet::transfer::test {

// A hand-made ZIP archive, for inputs no well-behaved writer produces: lying sizes, raw name
// bytes, encrypted flags, other compression methods.
struct RawMember
{
    RawMember(QByteArray name_, QByteArray data_, bool deflate_ = true,
              std::optional<quint32> declaredSize_ = {}, quint16 method_ = 0, bool encrypted_ = false,
              QByteArray precompressed_ = {}, quint32 crc_ = 0, bool utf8Flag_ = false)
        : name(std::move(name_)), data(std::move(data_)), deflate(deflate_), declaredSize(declaredSize_),
          method(method_), encrypted(encrypted_), precompressed(std::move(precompressed_)), crc(crc_),
          utf8Flag(utf8Flag_)
    {
    }

    QByteArray name; // raw bytes, written as given
    QByteArray data; // uncompressed
    bool deflate = true;
    std::optional<quint32> declaredSize; // what the headers claim instead of data.size()
    quint16 method = 0;                  // overrides the method field when not 0
    bool encrypted = false;
    QByteArray precompressed; // when set: the deflated payload, written as it is, with `crc`
    quint32 crc;
    bool utf8Flag = false; // general purpose bit 11: the name claims to be UTF-8
};

QByteArray buildZip(const QList<RawMember>& members);

// A deflate stream of `size` zero bytes, made without holding them (a "zip bomb" member).
QByteArray deflatedZeros(qint64 size);
// The CRC-32 of `size` zero bytes.
quint32 zerosCrc(qint64 size);

} // namespace penlet::transfer::test
