#pragma once

#include <QByteArrayView>

namespace penlet::crypto {

// Size checks shared by every operation that takes a key or a nonce; they throw penlet::Error.
void requireKeySize(QByteArrayView key);
void requireNonceSize(QByteArrayView nonce);

} // namespace penlet::crypto
