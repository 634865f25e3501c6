#pragma once

#include "core/crypto/CryptoConstants.h"

#include <QByteArrayView>

#include <array>

namespace penlet::crypto {

// The 32-byte master key. It lives inline (never on the heap, so no stray copies are left by
// reallocation) and is wiped on clear, on move-from and on destruction. Copies are explicit
// (clone()) so that every copy of the key in memory is a deliberate one.
class MasterKey
{
public:
    MasterKey() noexcept = default;
    ~MasterKey();

    MasterKey(const MasterKey&) = delete;
    MasterKey& operator=(const MasterKey&) = delete;
    MasterKey(MasterKey&& other) noexcept;
    MasterKey& operator=(MasterKey&& other) noexcept;

    // Throws a size error unless `bytes` holds exactly KEY_BYTES bytes.
    static MasterKey fromBytes(QByteArrayView bytes);

    MasterKey clone() const;
    void clear() noexcept;

    bool isEmpty() const noexcept { return !m_present; }
    // The key bytes, or an empty view when no key is held. Valid while this object is unchanged.
    QByteArrayView view() const noexcept;

    // Constant-time comparison; two empty keys are equal.
    friend bool operator==(const MasterKey& a, const MasterKey& b) noexcept;

private:
    std::array<unsigned char, KEY_BYTES> m_bytes{};
    bool m_present = false;
};

} // namespace penlet::crypto
