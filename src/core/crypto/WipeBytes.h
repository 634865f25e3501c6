#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <span>

namespace penlet::crypto {

// Overwrites a buffer with zeros in a way the compiler may not elide. The buffer itself is wiped,
// never a detached copy: every QByteArray or QString sharing it reads as zeros afterwards, so hand
// these a secret that nothing else still needs. Absent, empty and non-owned (raw or literal)
// buffers are left alone.
void wipeBytes(QByteArray* buffer) noexcept;
void wipeBytes(std::span<std::byte> buffer) noexcept;
void wipeText(QString* text) noexcept;

} // namespace penlet::crypto
