#include "config/validation.h"

#include "config/unit_bytes.h"
#include "protocol/parameter_block.h"
#include "record/code_page.h"
#include "record/conversion_error.h"
#include "record/field_captions.h"

#include <QCoreApplication>
#include <algorithm>

namespace ValidationTexts {
QString password() {
    return QCoreApplication::translate("ValidationTexts", "Пароль должем иметь 8 символов");
}
QString key64Length() {
    return QCoreApplication::translate("ValidationTexts",
                                       "Ключ сети должем иметь 5 ASCII или 10 HEX символов");
}
QString key128Length() {
    return QCoreApplication::translate("ValidationTexts",
                                       "Ключ сети должем иметь 13 ASCII или 26 HEX символов");
}
QString keyCharacter() {
    return QCoreApplication::translate("ValidationTexts", "Не корректный ключ сети");
}
QString keyZeroPair() {
    return QCoreApplication::translate("ValidationTexts",
                                       "Не корректный ключ сети (недопустимый символ  \"00\")");
}
QString serverAddress() {
    return QCoreApplication::translate("ValidationTexts", "Неверный IP адрес сервера");
}
QString deviceAddress() {
    return QCoreApplication::translate("ValidationTexts", "Неверный IP адрес прибора");
}
QString deviceNetmask() {
    return QCoreApplication::translate("ValidationTexts", "Неверная IP маска прибора");
}
QString gateway() {
    return QCoreApplication::translate("ValidationTexts", "Неверный адрес шлюза прибора");
}
QString serverPort() {
    return QCoreApplication::translate("ValidationTexts", "Неверный порт сервера");
}
QString networkNameCharacter() {
    return QCoreApplication::translate("ValidationTexts", "Имя сети (SSID): недопустимый символ");
}
QString commandEnd(const QString &caption) {
    return QCoreApplication::translate("ValidationTexts", "%1: недопустимый символ \"$\"").arg(caption);
}
QString controlCharacter(const QString &caption) {
    return QCoreApplication::translate("ValidationTexts", "%1: недопустимый управляющий символ").arg(caption);
}
QString keyCommandEndPair() {
    return QCoreApplication::translate("ValidationTexts",
                                       "Не корректный ключ сети (недопустимый символ  \"24\" - знак \"$\")");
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

// The texts the write sends as they stand, inside commands that "$" ends, named by their captions. A
// "$" in one would end its command early and have the unit run the rest as a command of its own; a
// control character has no business in any of them and would reach the unit, the database and the
// settings file as it is.
const Field kSentTexts[] = {Field::ip,      Field::port,  Field::edPassword, Field::WiFiName,
                            Field::WiFiKey, Field::DevIP, Field::Netmask,    Field::DefGW};

std::optional<QString> sentTextRefusal(const ConfigRecord &record) {
    for (const Field field : kSentTexts) {
        // Without encryption the key is not sent at all.
        if (field == Field::WiFiKey && record.flag(Field::NoEncr))
            continue;
        const QString caption = fieldCaption(field);
        for (const QChar c : record.text(field)) {
            if (c == u'$')
                return ValidationTexts::commandEnd(caption);
            if (c.category() == QChar::Other_Control)
                return ValidationTexts::controlCharacter(caption);
        }
    }
    return std::nullopt;
}

// The numbers the write brings into their ranges (the field table's), in this order, a field's lower
// and upper limit each at its own turn. A field that is no whole number stops the write at its turn,
// and the corrections made before it stay.
enum class Limit { Lower, Upper, Both };
struct Clamp {
    Field field;
    Limit limit;
};
const Clamp kClamps[] = {
    {Field::AnalogTime, Limit::Both},
    {Field::Ain1, Limit::Upper},
    {Field::Ain2, Limit::Upper},
    {Field::Edit1, Limit::Both},
    {Field::Edit2, Limit::Both},
    {Field::OnTime1, Limit::Both},
    {Field::OnTime2, Limit::Both},
    {Field::OnTime3, Limit::Both},
    {Field::Point1Rad, Limit::Both},
    {Field::Point2Rad, Limit::Both},
    {Field::Point3Rad, Limit::Both},
    {Field::edPoint1OnTime, Limit::Upper},
    {Field::edPoint2OnTime, Limit::Upper},
    {Field::edPoint3OnTime, Limit::Upper},
    {Field::Ain1, Limit::Lower},
    {Field::Ain2, Limit::Lower},
    {Field::Usr1, Limit::Upper},
    {Field::Usr2, Limit::Upper},
    {Field::Usr1, Limit::Lower},
    {Field::Usr2, Limit::Lower},
    // A negative on-time would become a huge number of seconds in the control point's record.
    {Field::edPoint1OnTime, Limit::Lower},
    {Field::edPoint2OnTime, Limit::Lower},
    {Field::edPoint3OnTime, Limit::Lower},
    // The two counter periods travel as the two halves of one 32-bit number: a value past 16 bits
    // would spill into the other half.
    {Field::CounterTime, Limit::Both},
    {Field::CounterTime34, Limit::Both},
};

bool inOrder(Field field) {
    return std::any_of(std::begin(kClamps), std::end(kClamps),
                       [field](const Clamp &c) { return c.field == field; });
}

// The fields of the control points that go back as the unit holds them (ConfigRecord::heldPoint):
// neither brought into range nor filled, so that their bytes stay the unit's.
bool inHeldPoint(const ConfigRecord &record, Field field) {
    for (int n = 1; n <= 3; ++n) {
        const PointFields &p = pointFields(n);
        for (const Field member : {p.Latd, p.Latm, p.Latmm, p.Lond, p.Lonm, p.Lonmm, p.Rad, p.OnTime})
            if (member == field)
                return !record.heldPoint(n).isEmpty();
    }
    return false;
}

void clampToRange(ConfigRecord &record, Field field, Limit limit = Limit::Both) {
    if (inHeldPoint(record, field))
        return;
    const FieldRange &range = *fieldInfo(field).range;
    const int value = StrToInt(record.text(field), field);
    if (range.contains(value))
        return;
    const int limited = range.limited(value);
    if (limit == Limit::Both || (limit == Limit::Lower) == (limited > value))
        record.setText(field, QString::number(limited));
}

// An address the unit already holds and nobody changed goes back as it came (a host name, three
// numbers): the unit took it that way. What the engineer or a profile sets must be an address.
bool setAddress(const ConfigRecord &record, Field field) {
    return record.heldAsRead(field) || IsIpv4Address(record.text(field));
}

std::optional<QString> addressRefusal(const ConfigRecord &record) {
    if (!setAddress(record, Field::ip))
        return ValidationTexts::serverAddress();
    if (!record.flag(Field::AutoIP)) {
        if (!setAddress(record, Field::DevIP))
            return ValidationTexts::deviceAddress();
        if (!setAddress(record, Field::Netmask))
            return ValidationTexts::deviceNetmask();
        if (!setAddress(record, Field::DefGW))
            return ValidationTexts::gateway();
    }
    if (record.heldAsRead(Field::port))
        return std::nullopt;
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
    for (const Clamp &clamp : kClamps)
        clampToRange(record, clamp.field, clamp.limit);
    // A ranged field the order above does not name yet comes after them, in table order.
    for (const FieldInfo &info : allFields())
        if (info.range && !inOrder(info.field))
            clampToRange(record, info.field);

    for (int n = 1; n <= 3; ++n) {
        if (!record.heldPoint(n).isEmpty())
            continue;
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
