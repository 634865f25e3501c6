#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace penlet::crypto {

// Standard Base64 ("A"-"Z", "a"-"z", "0"-"9", "+", "/") with "=" padding and no line breaks.
//
// Decoding accepts only canonical text: padding required, no white space or line breaks, no
// foreign characters, unused trailing bits zero. Anything else throws
// penlet::Error("Invalid Base64 encoding").
//
// Two flavours with identical results: the plain pair is table-driven and fast, for public data
// such as ciphertexts and nonces; the Secret pair runs in constant time (libsodium), for keys and
// recovery phrases, whose bytes must not steer memory accesses.
QString encodeBase64(QByteArrayView bytes);
QByteArray decodeBase64(QStringView text);

QString encodeBase64Secret(QByteArrayView bytes);
QByteArray decodeBase64Secret(QStringView text);

} // namespace penlet::crypto
