#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

// Texts leave the program in the 8-bit code page 1251: to the unit and into its own files. A
// character the code page has no code for would go out as a substitute byte, so such texts are
// recognised before anything is sent or written.

// The text's bytes in code page 1251, or nothing when a character has no code there.
inline std::optional<QByteArray> To1251(const QString &text) {
    QStringEncoder encoder("windows-1251");
    QByteArray bytes = encoder.encode(text);
    // The encoder substitutes what it cannot map; decoding back tells a substitute from the
    // character itself.
    QStringDecoder decoder("windows-1251");
    if (encoder.hasError() || QString(decoder.decode(bytes)) != text)
        return std::nullopt;
    return bytes;
}

// Whether every character of the text has a code in 1251.
inline bool Is1251Text(const QString &text) {
    return To1251(text).has_value();
}

// Whether the one character has a code in 1251 (a surrogate half never has).
inline bool Is1251Char(QChar c) {
    return !c.isSurrogate() && Is1251Text(QString(c));
}
