/*
 * Byte builders and an error-capturing helper shared by the crypto tests. errorOf turns a thrown
 * penlet Error into its message, so expected failures compare as strings.
 */
#pragma once

#include "core/common/Error.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace penlet::crypto::test {

inline QByteArray bytes(std::initializer_list<unsigned char> values)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(values.size()));
    for (unsigned char v : values)
        out.append(static_cast<char>(v));
    return out;
}

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline QByteArray repeated(char value, qsizetype count)
{
    return QByteArray(count, value);
}

// The message of the penlet::Error thrown by `action`, or a marker when nothing was thrown.
inline QString errorOf(const std::function<void()>& action)
{
    // Only Error is caught; any other exception propagates to gtest and fails the test.
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace penlet::crypto::test
