#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Lets failing expectations show QStrings as text and QByteArrays as hex instead of raw bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << bytes.toHex().toStdString();
}
