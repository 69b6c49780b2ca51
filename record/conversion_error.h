#pragma once

#include "record/fields.h"

#include <QString>
#include <limits>
#include <optional>
#include <stdexcept>

// A text that must be a whole number and is not. It carries the one message the program shows for
// it, "'%s' is not a valid integer value", and escapes up to the window's event handling, which
// shows it in a standard error box; the program then goes on. It names the field the text came
// from, where there is one, so the window can say which of its many fields is meant.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &text, std::optional<Field> field = std::nullopt)
        : std::runtime_error(messageFor(text).toStdString()), text_(text), field_(field) {}

    // The text that failed to convert.
    const QString &text() const { return text_; }
    // The field that holds it, when it came from one.
    const std::optional<Field> &field() const { return field_; }
    QString message() const { return messageFor(text_); }

    static QString messageFor(const QString &text) {
        return QStringLiteral("'%1' is not a valid integer value").arg(text);
    }

private:
    QString text_;
    std::optional<Field> field_;
};

// A whole number is an optional leading "+" or "-" followed by one or more decimal digits, and
// nothing else: no blanks before or after, no hexadecimal forms. It must fit a 32-bit signed
// integer. Returns nothing for any other text, the empty text included.
inline std::optional<int> TryStrToInt(const QString &text) {
    int i = 0;
    const int n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    long long value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// The text as a whole number; throws ConversionError when it is not one.
inline int StrToInt(const QString &text) {
    if (const auto value = TryStrToInt(text))
        return *value;
    throw ConversionError(text);
}

// The field's text as a whole number; throws ConversionError naming the field when it is not one.
inline int StrToInt(const QString &text, Field field) {
    if (const auto value = TryStrToInt(text))
        return *value;
    throw ConversionError(text, field);
}

// The text as a whole number, or fallback when it is not one.
inline int StrToIntDef(const QString &text, int fallback) {
    return TryStrToInt(text).value_or(fallback);
}
