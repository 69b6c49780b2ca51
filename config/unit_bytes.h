#pragma once

#include "record/code_page.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// Bytes as the unit sends and takes them: texts in the window's 8-bit code page, numbers
// little-endian.

// A reply's text, up to its first zero byte.
inline QString unitText(const QByteArray &bytes) {
    const qsizetype end = bytes.indexOf('\0');
    return Decode1251(end < 0 ? bytes : bytes.left(end));
}

// A field's text as the unit is sent it.
inline QByteArray unitBytes(const QString &text) {
    return Encode1251(text);
}

// The little-endian number of `width` bytes at offset; bytes that are not there count as 0.
inline std::uint32_t readLe(const QByteArray &bytes, int offset, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        const int at = offset + i;
        const std::uint8_t byte = at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0;
        value = (value << 8) | byte;
    }
    return value;
}
inline std::uint32_t readLe32(const QByteArray &bytes, int offset) {
    return readLe(bytes, offset, 4);
}

inline void appendLe32(QByteArray &bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}
