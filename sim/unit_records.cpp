#include "sim/virtual_unit.h"

#include <QList>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

// The unit keeps one configuration; the framed records are another view of it. Each record field
// maps onto what the text commands read and set:
//   record 0: rate (low 16 bits), analog period, the two counter periods, NDIST / MODE / RWIDE as
//             the flag bits 0x10 / 0x08 / 0x04;
//   record 1: send period, password, SERIP, SERPORT, the serial number, DEVMAC, DHCP, DEVIP,
//             NETMASK, DEFGW, WKEY (type and key bytes), WFPOINT, AUTH, and the schedule only the
//             records carry;
//   record 2: the four 5-byte input records;
//   record 3: the three 20-byte control points (an unset one reads as erased flash).

namespace {

std::uint32_t get(const QByteArray &bytes, int offset, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

void put(QByteArray &bytes, int offset, int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putBytes(QByteArray &bytes, int offset, const QByteArray &value, int width) {
    std::memcpy(bytes.data() + offset, value.constData(),
                static_cast<std::size_t>(std::min<int>(value.size(), width)));
}

// The text up to its first zero byte, never past width.
QByteArray textAt(const QByteArray &bytes, int offset, int width) {
    const QByteArray field = bytes.mid(offset, width);
    const int end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

void putAddress(QByteArray &bytes, int offset, const QByteArray &text) {
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return;
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(parts[i].toUInt() & 0xFF);
}

QByteArray addressAt(const QByteArray &bytes, int offset) {
    QByteArray text;
    for (int i = 0; i < 4; ++i)
        text += (i ? "." : "") + QByteArray::number(static_cast<std::uint8_t>(bytes[offset + i]));
    return text;
}

bool isHexDigits(const QByteArray &text) {
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The key bytes the unit keeps for the key field of record 1: a 64-bit key may arrive as the ten
// hexadecimal digits typed, which the unit takes as the five bytes they stand for.
QByteArray keyBytes(int type, const QByteArray &field) {
    if (type == 1) {
        const QByteArray typed = textAt(field, 0, 15);
        if (typed.size() == 10 && isHexDigits(typed))
            return QByteArray::fromHex(typed);
        return field.left(5);
    }
    return type == 2 ? field.left(13) : QByteArray();
}

QByteArray buildRecord0(const UnitSettings &s) {
    QByteArray bytes(ParameterRecordSizes[0], '\0');
    put(bytes, 0, 2, s.rate & 0xFFFF);
    put(bytes, 4, 2, s.analogPeriod);
    put(bytes, 6, 2, s.counterPeriods & 0xFFFF);
    put(bytes, 8, 2, s.counterPeriods >> 16);
    bytes[10] =
        static_cast<char>((s.ndist == 1 ? 0x10 : 0) | ((s.mode & 1) ? 0x08 : 0) | (s.wide != 0 ? 0x04 : 0));
    return bytes;
}

void storeRecord0(UnitSettings &s, const QByteArray &bytes) {
    s.rate = get(bytes, 0, 2);
    s.analogPeriod = static_cast<std::uint16_t>(get(bytes, 4, 2));
    s.counterPeriods = get(bytes, 6, 2) | get(bytes, 8, 2) << 16;
    const std::uint8_t flags = static_cast<std::uint8_t>(bytes[10]);
    s.ndist = (flags & 0x10) ? 1 : 0;
    s.mode = (flags & 0x08) ? 1 : 0;
    s.wide = (flags & 0x04) ? 1 : 0;
}

QByteArray buildRecord1(const UnitSettings &s) {
    QByteArray bytes(ParameterRecordSizes[1], '\0');
    const auto net = [&s](const char *key) { return s.network.value(key); };
    put(bytes, 0, 4, s.periodSend);
    putBytes(bytes, 4, s.password, 8);
    putAddress(bytes, 13, net("SERIP"));
    put(bytes, 18, 4, net("SERPORT").toUInt());
    if (s.serialNumber.size() < 6)
        putBytes(bytes, 22, s.serialNumber, 6);
    const QList<QByteArray> mac = net("DEVMAC").split(' ');
    if (mac.size() == 6)
        for (int i = 0; i < 6; ++i)
            bytes[28 + i] = static_cast<char>(mac[i].toUInt(nullptr, 16));
    bytes[35] = static_cast<char>(net("DHCP") == "1" ? 1 : 0);
    putAddress(bytes, 36, net("DEVIP"));
    putAddress(bytes, 41, net("NETMASK"));
    putAddress(bytes, 46, net("DEFGW"));
    // "WKEY": the type, ":" and the key bytes.
    const QByteArray key = net("WKEY");
    const int colon = key.indexOf(':');
    bytes[51] = static_cast<char>(key.left(colon).toInt());
    if (colon >= 0)
        putBytes(bytes, 52, key.mid(colon + 1), 15);
    putBytes(bytes, 67, net("WFPOINT"), 35);
    bytes[103] = static_cast<char>(net("AUTH") == "1" ? 1 : 0);
    bytes[104] = static_cast<char>(s.networkType);
    bytes[105] = static_cast<char>(s.sendMethod);
    for (int k = 0; k < 3; ++k) {
        put(bytes, 106 + 2 * k, 2, s.sendTimes[static_cast<std::size_t>(k)]);
        put(bytes, 112 + 4 * k, 4, s.onTimes[static_cast<std::size_t>(k)]);
    }
    return bytes;
}

void storeRecord1(UnitSettings &s, const QByteArray &bytes) {
    s.periodSend = get(bytes, 0, 4);
    s.password = bytes.mid(4, 8);
    s.network["SERIP"] = addressAt(bytes, 13);
    s.network["SERPORT"] = QByteArray::number(get(bytes, 18, 4));
    s.serialNumber = textAt(bytes, 22, 6);
    QByteArray mac;
    for (int i = 0; i < 6; ++i)
        mac += (i ? " " : "") +
               QByteArray::number(static_cast<std::uint8_t>(bytes[28 + i]), 16).rightJustified(2, '0');
    s.network["DEVMAC"] = mac;
    s.network["DHCP"] = bytes[35] != 0 ? "1" : "0";
    s.network["DEVIP"] = addressAt(bytes, 36);
    s.network["NETMASK"] = addressAt(bytes, 41);
    s.network["DEFGW"] = addressAt(bytes, 46);
    const int type = static_cast<std::uint8_t>(bytes[51]);
    s.network["WKEY"] = QByteArray::number(type) + ':' + keyBytes(type, bytes.mid(52, 15));
    s.network["WFPOINT"] = textAt(bytes, 67, 36);
    s.network["AUTH"] = bytes[103] != 0 ? "1" : "0";
    s.networkType = static_cast<std::uint8_t>(bytes[104]);
    s.sendMethod = static_cast<std::uint8_t>(bytes[105]);
    for (int k = 0; k < 3; ++k) {
        s.sendTimes[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(get(bytes, 106 + 2 * k, 2));
        s.onTimes[static_cast<std::size_t>(k)] = get(bytes, 112 + 4 * k, 4);
    }
}

// An input or point the unit holds no value for answers "EMPTY" to its text query and reads as
// erased flash in its record.
template <std::size_t N> QByteArray joined(const std::array<QByteArray, N> &entries, int width) {
    QByteArray bytes;
    for (const QByteArray &entry : entries)
        bytes += entry.size() == width ? entry : QByteArray(width, '\xFF');
    return bytes;
}

template <std::size_t N> void split(std::array<QByteArray, N> &entries, const QByteArray &bytes, int width) {
    for (std::size_t i = 0; i < N; ++i)
        entries[i] = bytes.mid(static_cast<int>(i) * width, width);
}

} // namespace

QByteArray BuildParameterRecord(const UnitSettings &settings, int index) {
    switch (index) {
    case 0:
        return buildRecord0(settings);
    case 1:
        return buildRecord1(settings);
    case 2:
        return joined(settings.inputs, 5);
    case 3:
        return joined(settings.points, 20);
    default:
        return {};
    }
}

void StoreParameterRecord(UnitSettings &settings, int index, const QByteArray &bytes) {
    if (index < 0 || index >= static_cast<int>(ParameterRecordSizes.size()) ||
        bytes.size() != ParameterRecordSizes[static_cast<std::size_t>(index)])
        return;
    switch (index) {
    case 0:
        storeRecord0(settings, bytes);
        break;
    case 1:
        storeRecord1(settings, bytes);
        break;
    case 2:
        split(settings.inputs, bytes, 5);
        break;
    case 3:
        split(settings.points, bytes, 20);
        break;
    }
}
