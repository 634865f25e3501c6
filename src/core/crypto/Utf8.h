#pragma once

#include <QByteArrayView>
#include <QString>

namespace penlet::crypto {

// Strict UTF-8 decoding: invalid, overlong, surrogate or truncated sequences throw
// penlet::Error("Decrypted data is not valid UTF-8") instead of being replaced. A leading byte
// order mark is kept as a character, because it was part of the text that was encrypted.
QString decodeUtf8Strict(QByteArrayView bytes);

} // namespace penlet::crypto
