#pragma once

#include <QByteArray>

#include <cstddef>
#include <span>

namespace penlet::crypto {

// Overwrites a buffer with zeros in a way the compiler may not elide. Absent or empty buffers
// are left alone. A QByteArray that shares its data with another copy is detached first, so
// only this copy is wiped: secrets should live in a single QByteArray (or in MasterKey).
void wipeBytes(QByteArray* buffer) noexcept;
void wipeBytes(std::span<std::byte> buffer) noexcept;

} // namespace penlet::crypto
