#include "record/conversion_error.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>

namespace {

constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr long long kMin = std::numeric_limits<long long>::min();

struct Case {
    const char *name;
    QString text;
    std::optional<long long> decimal;
    std::optional<long long> decimalOrHex;
};

TEST(WholeNumber, FormsAndTheirLimits) {
    const Case cases[] = {
        {"digits", "42", 42, 42},
        {"plus", "+5", 5, 5},
        {"minus", "-5", -5, -5},
        {"minus zero", "-0", 0, 0},
        {"leading zeros, however many", "00000000000000000000000007", 7, 7},
        {"empty", "", std::nullopt, std::nullopt},
        {"a sign alone", "-", std::nullopt, std::nullopt},
        {"two signs", "+-5", std::nullopt, std::nullopt},
        {"a blank before", " 5", std::nullopt, std::nullopt},
        {"a blank after", "5 ", std::nullopt, std::nullopt},
        {"a line end after", "5\n", std::nullopt, std::nullopt},
        {"a digit of another script", QStringLiteral("\u0665"), std::nullopt, std::nullopt},
        {"a full-width digit", QStringLiteral("\uFF15"), std::nullopt, std::nullopt},
        {"a decimal point", "5.0", std::nullopt, std::nullopt},
        {"an exponent", "1e3", std::nullopt, std::nullopt},
        {"hexadecimal", "0x1F", std::nullopt, 31},
        {"hexadecimal, capital X and digits", "0XfF", std::nullopt, 255},
        {"hexadecimal without digits", "0x", std::nullopt, std::nullopt},
        {"hexadecimal with a sign", "0x-1", std::nullopt, std::nullopt},
        {"a sign before hexadecimal", "-0x1", std::nullopt, std::nullopt},
        {"hexadecimal with a stray letter", "0x1G", std::nullopt, std::nullopt},
        {"hexadecimal digits without the prefix", "1F", std::nullopt, std::nullopt},
        {"the largest", "9223372036854775807", kMax, kMax},
        {"one past the largest", "9223372036854775808", std::nullopt, std::nullopt},
        {"the smallest", "-9223372036854775808", kMin, kMin},
        {"one below the smallest", "-9223372036854775809", std::nullopt, std::nullopt},
        {"far beyond", "99999999999999999999999", std::nullopt, std::nullopt},
        {"the largest in hexadecimal", "0x7FFFFFFFFFFFFFFF", std::nullopt, kMax},
        {"beyond it in hexadecimal", "0x8000000000000000", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseWholeNumber(c.text), c.decimal);
        EXPECT_EQ(ParseWholeNumber(c.text, NumberForms::DecimalOrHex), c.decimalOrHex);
    }
}

TEST(WholeNumber, StrToIntTakesThirtyTwoBitsAndNamesTheText) {
    EXPECT_EQ(TryStrToInt("2147483647"), 2147483647);
    EXPECT_EQ(TryStrToInt("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ(TryStrToInt("2147483648"), std::nullopt);
    EXPECT_EQ(TryStrToInt("-2147483649"), std::nullopt);
    EXPECT_EQ(TryStrToInt("0x10"), std::nullopt);
    EXPECT_EQ(StrToIntDef(" 7", 3), 3);
    EXPECT_EQ(StrToInt("+12"), 12);
    try {
        StrToInt("12a", Field::Edit1);
        FAIL() << "no error";
    } catch (const ConversionError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("'12a' is not a valid integer value"));
        EXPECT_EQ(error.field(), Field::Edit1);
    }
}

// The readings that now share ParseWholeNumber, as they were written before, over every short
// text of the characters that matter and the numbers at the edges: each must read every text as
// it did.
std::optional<int> formerStrToInt(const QString &text) {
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

// The settings file's integers.
std::optional<int> formerSettingsInteger(const QByteArray &text) {
    bool ok = false;
    qlonglong value = 0;
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const QByteArray digits = text.mid(2);
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
        value = digits.toLongLong(&ok, 16);
    } else {
        const QByteArray digits = text.startsWith('-') || text.startsWith('+') ? text.mid(1) : text;
        if (digits.isEmpty())
            return std::nullopt;
        for (char c : digits)
            if (c < '0' || c > '9')
                return std::nullopt;
        value = text.toLongLong(&ok, 10);
    }
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// A profile's numbers, 64 bits kept.
std::optional<long long> formerProfileNumber(const QString &text) {
    QString digits = text;
    int base = 10;
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        digits = text.mid(2);
        base = 16;
    } else if (text.startsWith(u'-') || text.startsWith(u'+')) {
        digits = text.mid(1);
    }
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (QChar c : digits)
        if (base == 10 ? !c.isDigit() || c.unicode() > 127 : !isxdigit(c.toLatin1()) || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const long long value = base == 16 ? digits.toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<long long> formerSignedDecimal(const QString &text) {
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == start || text.size() - start > 18)
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    return text.toLongLong();
}

// The new readings as the two settings files now write them.
std::optional<long long> profileNumber(const QString &text) {
    const bool hex = text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
    const bool sign = !hex && (text.startsWith(u'-') || text.startsWith(u'+'));
    if (text.size() - (hex ? 2 : sign ? 1 : 0) > 18)
        return std::nullopt;
    return ParseWholeNumber(text, NumberForms::DecimalOrHex);
}

std::optional<long long> signedDecimal(const QString &text) {
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    if (text.startsWith(u'+') || text.size() - start > 18)
        return std::nullopt;
    return ParseWholeNumber(text);
}

QStringList textsToCompare() {
    const QString alphabet = QStringLiteral("019+-xXaF \t\u0665\u00B2");
    QStringList texts{QString()};
    QStringList last{QString()};
    for (int length = 1; length <= 4; ++length) {
        QStringList next;
        for (const QString &head : last)
            for (const QChar c : alphabet)
                next.append(head + c);
        texts += next;
        last = next;
    }
    const QStringList edges = {"2147483647",
                               "2147483648",
                               "4294967295",
                               "4294967296",
                               "999999999999999999",
                               "9223372036854775807",
                               "9223372036854775808",
                               "18446744073709551616",
                               "7FFFFFFF",
                               "80000000",
                               "FFFFFFFF",
                               "7FFFFFFFFFFFFFFF",
                               "8000000000000000",
                               "FFFFFFFFFFFFFFFFFF",
                               "000000000000000000",
                               "0000000000000000001"};
    for (const QString &edge : edges)
        for (const char *prefix : {"", "+", "-", "0x", "0X", "00", "-0", " "})
            for (const char *suffix : {"", "0", " "})
                texts.append(prefix + edge + suffix);
    return texts;
}

TEST(WholeNumber, EveryFormerReadingReadsEveryTextAsBefore) {
    for (const QString &text : textsToCompare()) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TryStrToInt(text), formerStrToInt(text));
        EXPECT_EQ(profileNumber(text), formerProfileNumber(text));
        EXPECT_EQ(signedDecimal(text), formerSignedDecimal(text));
        // The settings file's bytes, read as Latin-1 characters for the shared reading.
        const QByteArray bytes = text.toUtf8();
        EXPECT_EQ(AsInt(ParseWholeNumber(QString::fromLatin1(bytes), NumberForms::DecimalOrHex)),
                  formerSettingsInteger(bytes));
    }
}

} // namespace
