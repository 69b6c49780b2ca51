#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Texts leave the program in the 8-bit code page 1251: to the unit and into its own files. The
// conversion is our own table rather than a named codec of the toolkit: those need ICU, which the
// Windows build leaves out, and the bytes must be the same on both systems.
//
// The table is the one the files and units of the Windows era were written with. Its byte 0x98
// stands for no character; it is read as U+0098 (a control character, which the checks of a file's
// values refuse) and that character is written as 0x98 again, so such a byte goes back as it came.

// The byte a character without a code goes out as (ASCII SUB).
constexpr char Substitute1251 = '\x1A';

// The text's bytes in code page 1251. A character without a code, and a surrogate pair, goes out as
// one Substitute1251, except the invisible ones (joiners, direction marks, variation selectors,
// the byte order mark, ...), which go out as nothing, and so does a high surrogate at the very end
// of the text (it waits for a low half that never comes). allCoded, when given, learns whether every
// character had a code.
QByteArray Encode1251(QStringView text, bool *allCoded = nullptr);

// The text's bytes in code page 1251, or nothing when a character has no code there.
std::optional<QByteArray> To1251(QStringView text);

// The bytes as text; every byte stands for one character.
QString Decode1251(QByteArrayView bytes);

// Whether every character of the text has a code in 1251.
bool Is1251Text(QStringView text);

// Whether the one character has a code in 1251 (a surrogate half never has).
bool Is1251Char(QChar c);
