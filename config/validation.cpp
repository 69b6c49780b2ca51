#include "config/validation.h"

#include "config/unit_bytes.h"
#include "protocol/parameter_block.h"
#include "record/code_page.h"
#include "record/conversion_error.h"

#include <limits>

namespace ValidationTexts {
QString password() {
    return QStringLiteral("Пароль должем иметь 8 символов");
}
QString key64Length() {
    return QStringLiteral("Ключ сети должем иметь 5 ASCII или 10 HEX символов");
}
QString key128Length() {
    return QStringLiteral("Ключ сети должем иметь 13 ASCII или 26 HEX символов");
}
QString keyCharacter() {
    return QStringLiteral("Не корректный ключ сети");
}
QString keyZeroPair() {
    return QStringLiteral("Не корректный ключ сети (недопустимый символ  \"00\")");
}
QString serverAddress() {
    return QStringLiteral("Неверный IP адрес сервера");
}
QString deviceAddress() {
    return QStringLiteral("Неверный IP адрес прибора");
}
QString deviceNetmask() {
    return QStringLiteral("Неверная IP маска прибора");
}
QString gateway() {
    return QStringLiteral("Неверный адрес шлюза прибора");
}
QString serverPort() {
    return QStringLiteral("Неверный порт сервера");
}
QString networkNameCharacter() {
    return QStringLiteral("Имя сети (SSID): недопустимый символ");
}
QString commandEnd(const QString &caption) {
    return QStringLiteral("%1: недопустимый символ \"$\"").arg(caption);
}
QString controlCharacter(const QString &caption) {
    return QStringLiteral("%1: недопустимый управляющий символ").arg(caption);
}
QString keyCommandEndPair() {
    return QStringLiteral("Не корректный ключ сети (недопустимый символ  \"24\" - знак \"$\")");
}
} // namespace ValidationTexts

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The texts the write sends as they stand, inside commands that "$" ends, with the captions the
// window shows them under. A "$" in one would end its command early and have the unit run the rest
// as a command of its own; a control character has no business in any of them and would reach the
// unit, the database and the settings file as it is.
struct SentText {
    Field field;
    const char16_t *caption;
};
const SentText kSentTexts[] = {
    {Field::ip, u"IP"},
    {Field::port, u"Порт"},
    {Field::edPassword, u"Пароль"},
    {Field::WiFiName, u"Имя сети (SSID)"},
    {Field::WiFiKey, u"Ключ сети"},
    {Field::DevIP, u"IP устройства"},
    {Field::Netmask, u"Маска подсети"},
    {Field::DefGW, u"Шлюз"},
};

std::optional<QString> sentTextRefusal(const ConfigRecord &record) {
    for (const SentText &sent : kSentTexts) {
        // Without encryption the key is not sent at all.
        if (sent.field == Field::WiFiKey && record.flag(Field::NoEncr))
            continue;
        const QString caption = QString::fromUtf16(sent.caption);
        for (const QChar c : record.text(sent.field)) {
            if (c == u'$')
                return ValidationTexts::commandEnd(caption);
            if (c.category() == QChar::Other_Control)
                return ValidationTexts::controlCharacter(caption);
        }
    }
    return std::nullopt;
}

constexpr int kNoLimit = std::numeric_limits<int>::min();

// One clamp: when the field's number is below `below` (or above `above`), it becomes `replacement`.
struct Correction {
    Field field;
    int below;
    int above;
    const char *replacement;
};

// Applied in this order; each row reads its field afresh, so a field corrected by one row is seen
// corrected by the next.
const Correction kCorrections[] = {
    {Field::AnalogTime, 10, kNoLimit, "10"},
    {Field::AnalogTime, kNoLimit, 3600, "3600"},
    {Field::Ain1, kNoLimit, 1023, "1023"},
    {Field::Ain2, kNoLimit, 1023, "1023"},
    {Field::Edit1, 1, kNoLimit, "1"},
    {Field::Edit1, kNoLimit, 600, "600"},
    // Edit2 (rows 7 and 8) is handled on its own: 0 means no periodic sending and stays.
    {Field::OnTime1, 0, kNoLimit, "1"},
    {Field::OnTime1, kNoLimit, 180, "180"},
    {Field::OnTime2, 0, kNoLimit, "0"},
    {Field::OnTime2, kNoLimit, 180, "180"},
    {Field::OnTime3, 0, kNoLimit, "0"},
    {Field::OnTime3, kNoLimit, 180, "180"},
    {Field::Point1Rad, 10, kNoLimit, "10"},
    {Field::Point2Rad, 10, kNoLimit, "10"},
    {Field::Point3Rad, 10, kNoLimit, "10"},
    {Field::edPoint1OnTime, kNoLimit, 60, "60"},
    {Field::edPoint2OnTime, kNoLimit, 60, "60"},
    {Field::edPoint3OnTime, kNoLimit, 60, "60"},
    {Field::Ain1, kNoLimit, 1023, "1023"},
    {Field::Ain2, kNoLimit, 1023, "1023"},
    {Field::Ain1, 3, kNoLimit, "3"},
    {Field::Ain2, 3, kNoLimit, "3"},
    {Field::Usr1, kNoLimit, 60, "60"},
    {Field::Usr2, kNoLimit, 60, "60"},
    {Field::Usr1, 1, kNoLimit, "1"},
    {Field::Usr2, 1, kNoLimit, "1"},
    // A negative on-time would become a huge number of seconds in the control point's record.
    {Field::edPoint1OnTime, 0, kNoLimit, "0"},
    {Field::edPoint2OnTime, 0, kNoLimit, "0"},
    {Field::edPoint3OnTime, 0, kNoLimit, "0"},
    // The two counter periods travel as the two halves of one 32-bit number: a value past 16 bits
    // would spill into the other half.
    {Field::CounterTime, 0, kNoLimit, "0"},
    {Field::CounterTime, kNoLimit, 65535, "65535"},
    {Field::CounterTime34, 0, kNoLimit, "0"},
    {Field::CounterTime34, kNoLimit, 65535, "65535"},
};

void applyCorrection(ConfigRecord &record, const Correction &row) {
    const int value = StrToInt(record.text(row.field), row.field);
    if ((row.below != kNoLimit && value < row.below) || (row.above != kNoLimit && value > row.above))
        record.setText(row.field, QString::fromLatin1(row.replacement));
}

std::optional<QString> addressRefusal(const ConfigRecord &record) {
    if (!IsIpv4Address(record.text(Field::ip)))
        return ValidationTexts::serverAddress();
    if (!record.flag(Field::AutoIP)) {
        if (!IsIpv4Address(record.text(Field::DevIP)))
            return ValidationTexts::deviceAddress();
        if (!IsIpv4Address(record.text(Field::Netmask)))
            return ValidationTexts::deviceNetmask();
        if (!IsIpv4Address(record.text(Field::DefGW)))
            return ValidationTexts::gateway();
    }
    const QString port = record.text(Field::port);
    const auto number = TryStrToInt(port);
    // Digits only: the port travels as typed in the text command, so "+80" must not pass.
    const bool digitsOnly = !port.isEmpty() && port[0] != u'+' && port[0] != u'-';
    if (!number || !digitsOnly || *number < 1 || *number > 65535)
        return ValidationTexts::serverPort();
    return std::nullopt;
}

} // namespace

bool IsIpv4Address(const QString &text) {
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < u'0' || c > u'9')
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

WepKey WepKeyBytes(const QString &wifiKey, bool bit64) {
    WepKey key;
    const int length = wifiKey.size();
    // Lengths count characters of code page 1251. A character it has no code for would reach the
    // unit as a substitute byte (or two): the key cannot be the one typed, whatever its length.
    if (!Is1251Text(wifiKey)) {
        key.refusal = bit64 ? ValidationTexts::key64Length() : ValidationTexts::key128Length();
        return key;
    }
    if (bit64 && length != 5 && length != 10) {
        key.refusal = ValidationTexts::key64Length();
        return key;
    }
    if (!bit64 && length != 13 && length != 26) {
        key.refusal = ValidationTexts::key128Length();
        return key;
    }
    if (length == 5 || length == 13) {
        // An ASCII key goes out as the bytes of its characters in the window's code page.
        key.bytes = unitBytes(wifiKey);
        return key;
    }
    const QString upper = wifiKey.toUpper();
    int high = 0;
    for (int i = 0; i < upper.size(); ++i) {
        const int digit = hexDigit(upper[i]);
        if (digit < 0) {
            key.bytes.clear();
            key.refusal = ValidationTexts::keyCharacter();
            return key;
        }
        if (i % 2 == 0) {
            high = digit;
            continue;
        }
        const int byte = high * 16 + digit;
        if (byte == 0) {
            key.bytes.clear();
            key.refusal = ValidationTexts::keyZeroPair();
            return key;
        }
        // The key's bytes go raw inside "WKEY=...$": this one would end the command there.
        if (byte == '$') {
            key.bytes.clear();
            key.refusal = ValidationTexts::keyCommandEndPair();
            return key;
        }
        key.bytes.append(static_cast<char>(byte));
    }
    return key;
}

std::optional<QByteArray> ValidateForWrite(ConfigRecord &record, CommandInfo &status) {
    // Refusals first, so that a refused write leaves every field as it was.
    if (const auto refusal = sentTextRefusal(record)) {
        status.show(*refusal, CommandInfo::Colour::Red);
        return std::nullopt;
    }
    // The password goes to the unit and into the database file in code page 1251: eight
    // characters of it, and none it has no code for.
    const QString &password = record.text(Field::edPassword);
    if (password.size() != 8 || !Is1251Text(password)) {
        status.show(ValidationTexts::password(), CommandInfo::Colour::Red);
        return std::nullopt;
    }
    QByteArray keyBytes;
    if (!record.flag(Field::NoEncr)) {
        const WepKey key = WepKeyBytes(record.text(Field::WiFiKey), record.flag(Field::bit64));
        if (!key.ok()) {
            status.show(key.refusal, CommandInfo::Colour::Red);
            return std::nullopt;
        }
        keyBytes = key.bytes;
    }
    if (!Is1251Text(record.text(Field::WiFiName))) {
        status.show(ValidationTexts::networkNameCharacter(), CommandInfo::Colour::Red);
        return std::nullopt;
    }
    // An address or port that is none would reach the unit as 0.0.0.0 (or cut to 8 bits) under a
    // success text; the engineer has to correct it instead.
    if (const auto refusal = addressRefusal(record)) {
        status.show(*refusal, CommandInfo::Colour::Red);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 6; ++i)
        applyCorrection(record, kCorrections[i]);
    // Edit2: 0 switches periodic sending off and stays 0; anything else lies in 30..600.
    if (StrToInt(record.text(Field::Edit2), Field::Edit2) != 0) {
        const int sendPeriod = StrToInt(record.text(Field::Edit2), Field::Edit2);
        if (sendPeriod < 30)
            record.setText(Field::Edit2, QStringLiteral("30"));
        else if (sendPeriod > 600)
            record.setText(Field::Edit2, QStringLiteral("600"));
    }
    for (std::size_t i = 6; i < std::size(kCorrections); ++i)
        applyCorrection(record, kCorrections[i]);

    for (int n = 1; n <= 3; ++n) {
        const PointFields &p = pointFields(n);
        for (const Field field : {p.Latd, p.Lond, p.Latm, p.Lonm, p.Latmm, p.Lonmm})
            if (record.text(field).isEmpty())
                record.setText(field, QStringLiteral("0"));
    }
    // Whole numbers on the globe, so that building the control points' records after the link has
    // opened cannot stop the write half-way, nor wrap a coordinate into the hemisphere bit.
    if (const auto refusal = validateCoordinates(record)) {
        status.show(*refusal, CommandInfo::Colour::Red);
        return std::nullopt;
    }
    return keyBytes;
}
