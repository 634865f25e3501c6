#include "core/crypto/WipeBytes.h"

#include <sodium.h>

namespace penlet::crypto {

void wipeBytes(QByteArray* buffer) noexcept
{
    if (buffer == nullptr || buffer->isEmpty())
        return;
    sodium_memzero(buffer->data(), static_cast<size_t>(buffer->size()));
}

void wipeBytes(std::span<std::byte> buffer) noexcept
{
    if (buffer.empty())
        return;
    sodium_memzero(buffer.data(), buffer.size());
}

} // namespace penlet::crypto
