#pragma once

#include "record/fields.h"

#include <QString>
#include <QStringView>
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

// Which forms of a whole number a text may take.
enum class NumberForms {
    Decimal,      // an optional "+" or "-", then decimal digits
    DecimalOrHex, // that, or "0x" / "0X" and hexadecimal digits without a sign
};

// The one reading of a whole number: the form exactly and nothing else - no blanks before or
// after, ASCII digits only, at least one digit. Returns nothing for any other text, the empty text
// included, and for a value beyond 64 bits; a caller that wants 32 bits checks the range itself.
inline std::optional<long long> ParseWholeNumber(QStringView text, NumberForms forms = NumberForms::Decimal) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    unsigned base = 10;
    bool negative = false;
    if (forms == NumberForms::DecimalOrHex && n >= 3 && text[0] == u'0' &&
        (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        i = 2;
    } else if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    // The magnitude may reach one past the largest value, for the most negative one.
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
    unsigned long long value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        unsigned digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        if (value > (limit - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    if (negative)
        return value == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(value);
    return static_cast<long long>(value);
}

// The value when it fits a 32-bit signed integer.
inline std::optional<int> AsInt(std::optional<long long> value) {
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

// A whole number is an optional leading "+" or "-" followed by one or more decimal digits, and
// nothing else: no blanks before or after, no hexadecimal forms. It must fit a 32-bit signed
// integer. Returns nothing for any other text, the empty text included.
inline std::optional<int> TryStrToInt(const QString &text) {
    return AsInt(ParseWholeNumber(text));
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
