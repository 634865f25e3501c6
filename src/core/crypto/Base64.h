#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace penlet::crypto {

// Standard Base64 ("A"-"Z", "a"-"z", "0"-"9", "+", "/") with "=" padding and no line breaks.
QString encodeBase64(QByteArrayView bytes);

// Accepts only canonical standard Base64: padding required, no white space or line breaks, no
// foreign characters, unused trailing bits zero. Anything else throws
// penlet::Error("Invalid Base64 encoding").
QByteArray decodeBase64(QStringView text);

} // namespace penlet::crypto
