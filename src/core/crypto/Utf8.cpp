#include "core/crypto/Utf8.h"

#include "core/common/Error.h"

#include <QStringDecoder>

namespace penlet::crypto {

QString decodeUtf8Strict(QByteArrayView bytes)
{
    // Stateless: an incomplete sequence at the end is an error, not state kept for more input.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Error(QStringLiteral("Decrypted data is not valid UTF-8"));
    return text;
}

} // namespace penlet::crypto
