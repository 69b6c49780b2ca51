#include "record/key_filter.h"

#include "record/fields.h"

int CharCode(QChar c) {
    // The lower half of windows-1251 is ASCII; everything above it counts as below "0".
    return c.unicode() < 128 ? c.unicode() : keycodes::BelowZero;
}

bool KeyFilterAccepts(KeyFilter filter, int code) {
    const bool digit = code >= '0' && code <= '9';
    switch (filter) {
    case KeyFilter::EditKeyPress:
        return digit || code == keycodes::Backspace;
    case KeyFilter::ipKeyPress:
        return digit || code == '.' || code == keycodes::Backspace;
    case KeyFilter::PassEdit:
        // '0' to 'z' is one run of ASCII codes, so signs between digits and letters, such as ':',
        // '@' and '_', pass too.
        return (code >= '0' && code <= 'z') || code == '-' || code == keycodes::Backspace;
    case KeyFilter::Point1LatdKeyPress:
        return digit || code == keycodes::Backspace || code == keycodes::Paste;
    case KeyFilter::WiFiKeyKeyPress:
        // BelowZero passes here and in no other filter, since -1 is not ';'.
        return code != ';';
    }
    return false;
}

std::optional<KeyFilter> KeyFilterFor(QStringView name) {
    const std::optional<Field> field = fieldByName(name);
    if (!field)
        return std::nullopt;
    return fieldInfo(*field).keyFilter;
}
