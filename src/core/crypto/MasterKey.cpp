/*
 * Implements MasterKey as 32 inline bytes plus a presence flag. The bytes are filled only through
 * fromBytes, moves or clone, and clear() zeroes them on every path that gives the key up.
 */
#include "core/crypto/MasterKey.h"

#include "core/crypto/KeyChecks.h"

#include <sodium.h>

#include <cstring>

namespace penlet::crypto {

MasterKey::~MasterKey()
{
    clear();
}

MasterKey::MasterKey(MasterKey&& other) noexcept
{
    *this = std::move(other);
}

MasterKey& MasterKey::operator=(MasterKey&& other) noexcept
{
    if (this != &other) {
        // All bytes are copied even from an empty key, then the source is zeroed and marked empty;
        // a self-move is skipped so the key does not wipe itself.
        std::memcpy(m_bytes.data(), other.m_bytes.data(), m_bytes.size());
        m_present = other.m_present;
        other.clear();
    }
    return *this;
}

MasterKey MasterKey::fromBytes(QByteArrayView bytes)
{
    requireKeySize(bytes);
    MasterKey key;
    std::memcpy(key.m_bytes.data(), bytes.data(), key.m_bytes.size());
    key.m_present = true;
    return key;
}

MasterKey MasterKey::clone() const
{
    MasterKey copy;
    std::memcpy(copy.m_bytes.data(), m_bytes.data(), m_bytes.size());
    // Cloning an empty key yields another empty key.
    copy.m_present = m_present;
    return copy;
}

void MasterKey::clear() noexcept
{
    sodium_memzero(m_bytes.data(), m_bytes.size());
    m_present = false;
}

QByteArrayView MasterKey::view() const noexcept
{
    if (!m_present)
        return {};
    return QByteArrayView(m_bytes.data(), static_cast<qsizetype>(m_bytes.size()));
}

bool operator==(const MasterKey& a, const MasterKey& b) noexcept
{
    if (a.m_present != b.m_present)
        return false;
    // Empty keys always hold zeros, so two of them compare equal; sodium_memcmp takes the same
    // time wherever the bytes differ.
    return sodium_memcmp(a.m_bytes.data(), b.m_bytes.data(), a.m_bytes.size()) == 0;
}

} // namespace penlet::crypto
