#pragma once

#include <QChar>
#include <QStringView>
#include <optional>

// The per-field rules for typed characters, shared by the window (as it types) and by whatever
// takes a field's value from elsewhere (a profile, a table) so that both refuse the same
// characters. Each filter judges a character by its code in the window's 8-bit code page
// (windows-1251); characters without one and codes 128 and above (the Cyrillic letters among
// them) count as below "0".
enum class KeyFilter { EditKeyPress, ipKeyPress, PassEdit, Point1LatdKeyPress, WiFiKeyKeyPress };

namespace keycodes {
constexpr int Backspace = 8;
constexpr int Paste = 22; // Ctrl+V
// A character that has no code of its own in the code page, or one of 128 and above.
constexpr int BelowZero = -1;
} // namespace keycodes

// The character's code as the filters see it: ASCII as it is, anything else BelowZero.
int CharCode(QChar c);

// Whether the filter lets the character with this code through.
bool KeyFilterAccepts(KeyFilter filter, int code);

// The filter of the control with this name (a field's name is its control's), if it has one: the
// field table's.
std::optional<KeyFilter> KeyFilterFor(QStringView objectName);
