#include "core/crypto/WipeBytes.h"

#include <sodium.h>

namespace penlet::crypto {

namespace {

// Through the data pointer rather than data(): data() would detach a shared buffer and wipe the
// fresh copy, leaving the secret where it was.
template <typename DataPointer> void wipeInPlace(DataPointer& d) noexcept
{
    if (!d.isMutable() || d.size == 0)
        return;
    sodium_memzero(d.data(), static_cast<size_t>(d.size) * sizeof(*d.data()));
}

} // namespace

void wipeBytes(QByteArray* buffer) noexcept
{
    if (buffer != nullptr)
        wipeInPlace(buffer->data_ptr());
}

void wipeBytes(std::span<std::byte> buffer) noexcept
{
    if (buffer.empty())
        return;
    sodium_memzero(buffer.data(), buffer.size());
}

void wipeText(QString* text) noexcept
{
    if (text != nullptr)
        wipeInPlace(text->data_ptr());
}

} // namespace penlet::crypto
