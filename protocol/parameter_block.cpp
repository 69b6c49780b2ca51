#include "protocol/parameter_block.h"

#include "protocol/control_point.h"
#include "protocol/frame_exchange.h"
#include "record/code_page.h"
#include "record/conversion_error.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

namespace {

// Texts travel to and from the unit in code page 1251.
QByteArray toUnit(const QString &text) {
    return Encode1251(text);
}

// The bytes of a text field up to its first zero byte, never more than its width.
QByteArray fromUnitBytes(const std::uint8_t *bytes, int width) {
    const auto *end = static_cast<const std::uint8_t *>(std::memchr(bytes, 0, width));
    return QByteArray(reinterpret_cast<const char *>(bytes), end ? static_cast<int>(end - bytes) : width);
}

QString fromUnit(const std::uint8_t *bytes, int width) {
    return Decode1251(fromUnitBytes(bytes, width));
}

void put16(QByteArray &bytes, int offset, std::uint32_t value) {
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char((value >> 8) & 0xFF);
}

void put32(QByteArray &bytes, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// Copies at most width bytes of text to offset; the rest of the field stays zero.
void putText(QByteArray &bytes, int offset, const QByteArray &text, int width) {
    const int n = std::min<int>(text.size(), width);
    std::memcpy(bytes.data() + offset, text.constData(), n);
}

std::uint16_t get16(const std::uint8_t *p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// A number field: its text as a decimal integer, or the field's default when it is not one; the
// unit's field keeps the low bits.
std::uint32_t number(const ConfigRecord &record, Field field, int fallback) {
    return static_cast<std::uint32_t>(StrToIntDef(record.text(field), fallback));
}

QString dottedQuad(const std::uint8_t *p) {
    return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

// Four decimal integers separated by dots, as the scanning format "%d.%d.%d.%d" takes them: each
// number may have leading blanks and a sign, the dots must follow directly, anything after the
// fourth number is ignored. Each number keeps its low 8 bits.
std::optional<std::array<std::uint8_t, 4>> parseAddress(const QString &text) {
    std::array<std::uint8_t, 4> result{};
    int i = 0;
    const int n = text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= n || text[i] != u'.')
                return std::nullopt;
            ++i;
        }
        while (i < n && text[i].isSpace())
            ++i;
        bool negative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            ++i;
        }
        const int digitsStart = i;
        std::uint32_t value = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            value = value * 10 + static_cast<std::uint32_t>(text[i].unicode() - u'0');
            ++i;
        }
        if (i == digitsStart)
            return std::nullopt;
        if (negative)
            value = 0u - value;
        result[part] = static_cast<std::uint8_t>(value & 0xFF);
    }
    return result;
}

void putAddress(QByteArray &bytes, int offset, const QString &text, CommandInfo &status,
                const QString &message) {
    if (const auto address = parseAddress(text)) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char((*address)[i]);
    } else {
        ShowErrorStatus(status, message);
    }
}

bool isHexKey(const QString &key, int length) {
    if (key.size() != length)
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

// The bytes of the key field. A 128-bit key typed as 26 hexadecimal digits would not fit the 15
// bytes; it goes as the 13 bytes its digit pairs stand for, as the text protocol sends it. Any
// other key goes as typed, never past its field.
QByteArray keyBytes(const QString &key, int encryption) {
    if (encryption == 2 && isHexKey(key, 26))
        return QByteArray::fromHex(key.toLatin1());
    return toUnit(key);
}

// The key as the window shows it: the field's text up to its first zero byte, the key exactly as
// it was typed and as the write sends it back. Two records this cannot show: a zero byte inside
// the key's 5 or 13 bytes with more key behind it, and key bytes the edit cannot carry as text
// (control characters, or a byte the code page has no character for), as the unit keeps a key
// given as hexadecimal digits. Both are shown as the hexadecimal digits of the key's bytes: the
// write then sends the same key, or refuses the "00" pair a zero byte makes, rather than send
// something else without a word.
QString keyText(const std::uint8_t *field, int encryption) {
    constexpr int FieldWidth = 15;
    const QByteArray key(reinterpret_cast<const char *>(field), encryption == 1 ? 5 : 13);
    const QString text = fromUnit(field, FieldWidth);
    const QByteArray stored = fromUnitBytes(field, FieldWidth);
    const bool carriedAsText =
        toUnit(text) == stored &&
        std::none_of(stored.begin(), stored.end(), [](char c) { return std::uint8_t(c) < 32 || c == 127; });
    const bool keyBehindZero =
        stored.size() < key.size() &&
        std::any_of(key.begin() + stored.size(), key.end(), [](char c) { return c != '\0'; });
    if (keyBehindZero || (stored.size() >= key.size() && !carriedAsText))
        return QString::fromLatin1(key.toHex().toUpper());
    return text;
}

QTime timeOr0(QTime time) {
    return time.isValid() ? time : QTime(0, 0);
}

using namespace PointUnits;

} // namespace

QString WepKeyText(const QByteArray &keyBytes) {
    const bool printable =
        std::all_of(keyBytes.begin(), keyBytes.end(), [](char c) { return c >= 33 && c <= 125; });
    return QString::fromLatin1(printable ? keyBytes : keyBytes.toHex().toUpper());
}

QString ParameterTexts::badDeviceIp() {
    return QCoreApplication::translate("ParameterTexts", "Неверный IP адрес прибора");
}
QString ParameterTexts::badNetmask() {
    return QCoreApplication::translate("ParameterTexts", "Неверная IP маска прибора");
}
QString ParameterTexts::badGateway() {
    return QCoreApplication::translate("ParameterTexts", "Неверный адрес шлюза прибора");
}
QString ParameterTexts::badServerIp() {
    return QCoreApplication::translate("ParameterTexts", "Неверный IP адрес сервера");
}
QString ParameterTexts::badLatitude(int point) {
    return QCoreApplication::translate("ParameterTexts", "Неверная широта контрольной точки %1").arg(point);
}
QString ParameterTexts::badLongitude(int point) {
    return QCoreApplication::translate("ParameterTexts", "Неверная долгота контрольной точки %1").arg(point);
}

// ---- Record 0 ----

QByteArray EncodeRecord0(const ConfigRecord &record) {
    QByteArray bytes(ParameterBlock::RecordSize[0], '\0');
    put16(bytes, 0, number(record, Field::Edit1, 1));
    put16(bytes, 4, number(record, Field::AnalogTime, 10));
    put16(bytes, 6, number(record, Field::CounterTime, 3600));
    put16(bytes, 8, number(record, Field::CounterTime34, 3600));
    std::uint8_t flags = 0;
    if (record.choice(Field::WriteMethod) == 0)
        flags |= 0x10;
    if (!record.flag(Field::StaticBox))
        flags |= 0x08;
    if (!record.flag(Field::WideWrite))
        flags |= 0x04;
    bytes[10] = char(flags);
    return bytes;
}

void DecodeRecord0(ConfigRecord &record, const std::uint8_t *bytes) {
    record.setText(Field::Edit1, QString::number(get16(bytes + 0)));
    record.setText(Field::AnalogTime, QString::number(get16(bytes + 4)));
    record.setText(Field::CounterTime, QString::number(get16(bytes + 6)));
    record.setText(Field::CounterTime34, QString::number(get16(bytes + 8)));
    const std::uint8_t flags = bytes[10];
    record.setChoice(Field::WriteMethod, (flags & 0x10) ? 0 : 1);
    record.setFlag(Field::StaticBox, !(flags & 0x08));
    record.setFlag(Field::WideWrite, !(flags & 0x04));
}

// ---- Record 1 ----

QByteArray EncodeRecord1(ConfigRecord &record, CommandInfo &status) {
    QByteArray bytes(ParameterBlock::RecordSize[1], '\0');
    put32(bytes, 0, number(record, Field::Edit2, 60));

    // Periodic sending only: the times and on-times the unit gets are shown as well.
    const int sendMethod = record.choice(Field::cbSendMethod);
    if (sendMethod == 0) {
        for (int k = 1; k <= 3; ++k) {
            record.setTime(sendFields(k).SendTime, QTime(0, 0));
            record.setText(sendFields(k).OnTime, QStringLiteral("1"));
        }
    }
    bytes[105] = char(sendMethod);
    for (int k = 1; k <= 3; ++k) {
        // The unit keeps its times in UTC. They are shifted by the whole offset from UTC, minutes
        // included: in a half-hour or quarter-hour zone (India, Nepal, Newfoundland) a shift by
        // whole hours only would send at a time the engineer never typed.
        const QTime utc =
            shiftTimeOfDay(timeOr0(record.time(sendFields(k).SendTime)), -record.UtcOffsetMinutes());
        put16(bytes, 106 + 2 * (k - 1), std::uint32_t(utc.hour()) << 8 | std::uint32_t(utc.minute()));
        put32(bytes, 112 + 4 * (k - 1), number(record, sendFields(k).OnTime, 1) * 60u);
    }

    QString password = record.text(Field::edPassword);
    if (password.size() < 8) {
        password = password.leftJustified(8, u' ');
        record.setText(Field::edPassword, password);
    }
    putText(bytes, 4, toUnit(password), 8);

    const bool autoIp = record.flag(Field::AutoIP);
    bytes[35] = char(autoIp ? 1 : 0);
    if (!autoIp) {
        putAddress(bytes, 36, record.text(Field::DevIP), status, ParameterTexts::badDeviceIp());
        putAddress(bytes, 41, record.text(Field::Netmask), status, ParameterTexts::badNetmask());
        putAddress(bytes, 46, record.text(Field::DefGW), status, ParameterTexts::badGateway());
    }
    putAddress(bytes, 13, record.text(Field::ip), status, ParameterTexts::badServerIp());

    put32(bytes, 18, number(record, Field::port, 2224));
    const QByteArray unitNumber = toUnit(record.text(Field::SerNum));
    if (unitNumber.size() < 6)
        putText(bytes, 22, unitNumber, 6); // the zero behind it is already there
    const MacAddress &mac = record.DeviceMac();
    for (int i = 0; i < 6; ++i)
        bytes[28 + i] = char(mac[i]);
    putText(bytes, 67, toUnit(record.text(Field::WiFiName)), 35);
    const int encryption = record.flag(Field::NoEncr) ? 0 : record.flag(Field::bit64) ? 1 : 2;
    bytes[51] = char(encryption);
    if (encryption != 0)
        putText(bytes, 52, keyBytes(record.text(Field::WiFiKey), encryption), 15);
    bytes[103] = char(record.choice(Field::Sert) == 0 ? 0 : 1);
    bytes[104] = char(record.choice(Field::rgWiFiType) == 0 ? 0 : 1);
    return bytes;
}

void DecodeRecord1(ConfigRecord &record, const std::uint8_t *bytes) {
    record.setText(Field::Edit2, QString::number(get32(bytes + 0)));
    const std::uint8_t sendMethod = bytes[105];
    record.setChoice(Field::cbSendMethod, sendMethod > 2 ? 0 : sendMethod);
    for (int k = 1; k <= 3; ++k) {
        const std::uint16_t stored = get16(bytes + 106 + 2 * (k - 1));
        const int hour = stored >> 8;
        const int minute = stored & 0xFF;
        // Back by the same whole offset, minutes included, as the write shifted them.
        const QTime local = hour < 24 && minute < 60
                                ? shiftTimeOfDay(QTime(hour, minute), record.UtcOffsetMinutes())
                                : QTime(0, 0);
        record.setTime(sendFields(k).SendTime, local);
        const std::uint32_t seconds = get32(bytes + 112 + 4 * (k - 1));
        record.setText(sendFields(k).OnTime,
                       seconds > 10800 ? QStringLiteral("1") : QString::number(seconds / 60));
    }
    record.setText(Field::edPassword, fromUnit(bytes + 4, 8));
    record.setText(Field::ip, dottedQuad(bytes + 13));
    record.setText(Field::port, QString::number(get32(bytes + 18)));
    if (bytes[35] != 0) {
        record.setFlag(Field::AutoIP, true);
    } else {
        record.setFlag(Field::RadioButton6, true);
        record.setText(Field::DevIP, dottedQuad(bytes + 36));
        record.setText(Field::Netmask, dottedQuad(bytes + 41));
        record.setText(Field::DefGW, dottedQuad(bytes + 46));
    }
    switch (bytes[51]) {
    case 1:
        record.setFlag(Field::WEP, true);
        record.setFlag(Field::bit64, true);
        record.setText(Field::WiFiKey, keyText(bytes + 52, 1));
        break;
    case 2:
        record.setFlag(Field::bit128, true);
        record.setFlag(Field::WEP, true);
        record.setText(Field::WiFiKey, keyText(bytes + 52, 2));
        break;
    default:
        record.setFlag(Field::NoEncr, true);
        record.setText(Field::WiFiKey, QString());
        break;
    }
    record.setText(Field::WiFiName, fromUnit(bytes + 67, 36));
    record.setChoice(Field::Sert, bytes[103] != 0 ? 1 : 0);
    record.setChoice(Field::rgWiFiType, bytes[104] != 0 ? 1 : 0);
}

// ---- Record 2 ----

QByteArray EncodeRecord2(const ConfigRecord &record) {
    QByteArray bytes(ParameterBlock::RecordSize[2], '\0');
    for (int n = 1; n <= 4; ++n) {
        const InputFields &input = inputFields(n);
        const int at = 5 * (n - 1);
        std::uint8_t flags = 0;
        if (record.choice(input.InputBox) == 0)
            flags |= 0x01;
        if (!record.flag(input.GPRS))
            flags |= 0x04;
        if (n <= 2 && !record.flag(analogFields(n).AnalogWrite))
            flags |= 0x08;
        if (n == 1 && record.choice(Field::AnalogMethod) == 1)
            flags |= 0x10;
        if (record.flag(input.TempBox))
            flags |= n == 1 ? 0x20 : 0x00;
        else if (record.flag(input.CheckBox))
            flags |= 0x40;
        else
            flags |= 0x60;
        bytes[at] = char(flags);
        if (n <= 2) {
            const std::uint32_t threshold = number(record, analogFields(n).Ain, 1023) & 0x3FF;
            const std::uint32_t averaging = number(record, analogFields(n).Usr, 16) & 0x3F;
            put32(bytes, at + 1, threshold | averaging << 10);
        }
    }
    return bytes;
}

void DecodeInputEntry(ConfigRecord &record, int n, const std::uint8_t *entry) {
    const InputFields &input = inputFields(n);
    const std::uint8_t flags = entry[0];
    // The order matters: each setter fires its rules at once, as a click would.
    const std::uint32_t word = get32(entry + 1);
    const QString averaging = QString::number((word >> 10) & 0x3F);
    if (n <= 2) {
        record.setText(analogFields(n).Ain, QString::number(word & 0x3FF));
        record.setText(analogFields(n).Usr, averaging);
    }
    record.setFlag(input.GPRS, !(flags & 0x04));
    record.setChoice(input.InputBox, (flags & 0x01) ? 0 : 1);
    if (n <= 2) {
        record.setFlag(analogFields(n).AnalogWrite, !(flags & 0x08));
        // Checking "record as digital" sets the averaging period to 1 as a click does; the unit's
        // own period lands again behind it, so the record holds what the unit holds whatever the
        // record held before the read (a fresh one reads like the window's).
        record.setText(analogFields(n).Usr, averaging);
    }
    if (n == 1)
        record.setChoice(Field::AnalogMethod, (flags & 0x10) ? 1 : 0);
    if (!(flags & 0x40))
        record.setFlag(input.TempBox, true);
    else if (flags & 0x20)
        record.setFlag(input.RadioButton, true);
    else
        record.setFlag(input.CheckBox, true);
}

void DecodeRecord2(ConfigRecord &record, const std::uint8_t *bytes) {
    for (int n = 1; n <= 4; ++n)
        DecodeInputEntry(record, n, bytes + 5 * (n - 1));
}

// ---- Record 3 ----

QString PaddedFraction(const QString &fraction) {
    QString padded = fraction;
    while (padded.size() < 5)
        padded += u'0';
    return padded;
}

std::optional<std::uint32_t> EncodeCoordinate(const QString &degrees, const QString &minutes,
                                              const QString &fraction, bool southOrWest, int maxDegrees) {
    const int d = StrToInt(degrees);
    const int m = StrToInt(minutes);
    const int f = StrToInt(fraction);
    // Anything outside would spill into the hemisphere bit or the next field.
    if (d < 0 || d > maxDegrees || m < 0 || m > 59 || f < 0 || f > 99999)
        return std::nullopt;
    const std::uint32_t value =
        std::uint32_t(d) * DegreeUnits + std::uint32_t(m) * MinuteUnits + std::uint32_t(f);
    if (value > std::uint32_t(maxDegrees) * DegreeUnits)
        return std::nullopt;
    return southOrWest ? value | HemisphereBit : value;
}

std::optional<QString> validateCoordinates(const ConfigRecord &record) {
    for (int n = 1; n <= 3; ++n) {
        // A point nobody changed goes back as the unit holds it; only a point that is set is checked.
        if (!record.heldPoint(n).isEmpty())
            continue;
        const PointFields &point = pointFields(n);
        // Name the texts as they stand, before the fractions are filled up.
        for (Field field : {point.Latd, point.Latm, point.Latmm, point.Lond, point.Lonm, point.Lonmm})
            StrToInt(record.text(field), field);
        if (!EncodeCoordinate(record.text(point.Latd), record.text(point.Latm),
                              PaddedFraction(record.text(point.Latmm)), false, LatitudeMax))
            return ParameterTexts::badLatitude(n);
        if (!EncodeCoordinate(record.text(point.Lond), record.text(point.Lonm),
                              PaddedFraction(record.text(point.Lonmm)), false, LongitudeMax))
            return ParameterTexts::badLongitude(n);
    }
    return std::nullopt;
}

Record3Bytes EncodeRecord3(ConfigRecord &record) {
    // Points held as read come back as the unit's own bytes (EncodeControlPoint).
    QByteArray bytes;
    for (int n = 1; n <= 3; ++n) {
        ControlPointBytes point =
            EncodeControlPoint(record, n, PointNumbers::OrDefault, FractionFill::EachInTurn);
        if (!point.error.isEmpty())
            return {QByteArray(), point.error};
        bytes += point.bytes;
    }
    return {bytes, QString()};
}

void DecodeRecord3(ConfigRecord &record, const std::uint8_t *bytes) {
    for (int n = 1; n <= 3; ++n)
        DecodeControlPoint(record, n, bytes + PointUnits::Size * (n - 1), RadiusSign::Unsigned);
}

// ---- Transactions ----

bool ReadParameterBlock(ConfigRecord &record, DeviceLink &link, CommandInfo &status) {
    using Decoder = void (*)(ConfigRecord &, const std::uint8_t *);
    static constexpr Decoder decoders[ParameterBlock::RecordCount] = {DecodeRecord0, DecodeRecord1,
                                                                      DecodeRecord2, DecodeRecord3};
    FrameBuffer frame = {};
    for (int r = 0; r < ParameterBlock::RecordCount; ++r) {
        const auto size = static_cast<std::uint16_t>(ParameterBlock::RecordSize[r]);
        if (!ExchangeFrame(link, status, frame, ParameterBlock::readCode(r), 0, size))
            return false;
        decoders[r](record, frame + FrameHeaderSize);
    }
    return true;
}

namespace {

bool writeRecords(ConfigRecord &record, DeviceLink &link, CommandInfo &status) {
    // Points are checked before the first record goes out, so that a bad coordinate never leaves
    // the unit half-written.
    if (const std::optional<QString> refusal = validateCoordinates(record)) {
        ShowErrorStatus(status, *refusal);
        link.Close();
        return false;
    }

    FrameBuffer frame = {};
    auto send = [&](int r, const QByteArray &bytes) {
        std::memcpy(frame + FrameHeaderSize, bytes.constData(), bytes.size());
        return ExchangeFrame(link, status, frame, ParameterBlock::writeCode(r),
                             static_cast<std::uint16_t>(bytes.size()), 0);
    };
    if (!send(0, EncodeRecord0(record)))
        return false;
    if (!send(1, EncodeRecord1(record, status)))
        return false;
    if (!send(2, EncodeRecord2(record)))
        return false;
    const Record3Bytes points = EncodeRecord3(record);
    if (!points.error.isEmpty()) {
        ShowErrorStatus(status, points.error);
        link.Close();
        return false;
    }
    return send(3, points.bytes);
}

} // namespace

bool WriteParameterBlock(ConfigRecord &record, DeviceLink &link, CommandInfo &status) {
    try {
        return writeRecords(record, link, status);
    } catch (...) {
        // A text that is not a number ends the write; nothing more may go out on this link.
        link.Close();
        throw;
    }
}
