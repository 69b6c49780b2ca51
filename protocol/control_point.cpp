#include "protocol/control_point.h"

#include "protocol/parameter_block.h"
#include "record/conversion_error.h"

namespace {

using namespace PointUnits;

constexpr std::uint32_t InOutBit = 0x01;
constexpr std::uint32_t InGprsBit = 0x02;
constexpr std::uint32_t OutOutBit = 0x08;
constexpr std::uint32_t OutGprsBit = 0x10;

// Shifting makes the result independent of the host's byte order. The array must already reach
// offset + 4.
void put32(QByteArray &bytes, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

std::uint32_t get32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// A negative number wraps to its 32-bit pattern: -1 goes out as 0xFFFFFFFF, which decoding with
// RadiusSign::Signed shows as -1 again.
std::uint32_t number(const ConfigRecord &record, Field field, PointNumbers numbers, int fallback) {
    const QString &text = record.text(field);
    return static_cast<std::uint32_t>(numbers == PointNumbers::Strict ? StrToInt(text, field)
                                                                      : StrToIntDef(text, fallback));
}

void fillFraction(ConfigRecord &record, Field fraction) {
    record.setText(fraction, PaddedFraction(record.text(fraction)));
}

// 554507500 splits into 55 degrees, 45 minutes and "07500". The leading zero matters: "7500" would
// be filled up on the right to "75000" at the next write.
void decodeCoordinate(ConfigRecord &record, std::uint32_t value, Field degrees, Field minutes,
                      Field fraction) {
    const std::uint32_t v = value & ~HemisphereBit;
    record.setText(degrees, QString::number(v / DegreeUnits));
    record.setText(minutes, QString::number((v % DegreeUnits) / MinuteUnits));
    record.setText(fraction, QStringLiteral("%1").arg(v % MinuteUnits, 5, 10, QLatin1Char('0')));
}

} // namespace

ControlPointBytes EncodeControlPoint(ConfigRecord &record, int n, PointNumbers numbers, FractionFill fill) {
    // A point nobody changed since it was read goes back as the unit holds it, whatever it holds:
    // the fields cannot say everything its bytes do (other flag bits, seconds of the on-time, a
    // place off the globe, erased flash).
    if (const QByteArray held = record.heldPoint(n); !held.isEmpty())
        return {held, QString()};
    const PointFields &p = pointFields(n);
    std::uint32_t flags = 0xFFFFFFFFu;
    if (record.flag(p.InOut))
        flags &= ~InOutBit;
    if (record.flag(p.InGPRS))
        flags &= ~InGprsBit;
    if (record.flag(p.OutOut))
        flags &= ~OutOutBit;
    if (record.flag(p.OutGPRS))
        flags &= ~OutGprsBit;

    const bool eachInTurn = fill == FractionFill::EachInTurn;
    fillFraction(record, p.Latmm);
    if (!eachInTurn)
        fillFraction(record, p.Lonmm);
    const auto latitude = EncodeCoordinate(record.text(p.Latd), record.text(p.Latm), record.text(p.Latmm),
                                           isSouth(record.text(p.NS)), LatitudeMax);
    if (!latitude && eachInTurn)
        return {QByteArray(), ParameterTexts::badLatitude(n)};
    if (eachInTurn)
        fillFraction(record, p.Lonmm);
    const auto longitude = EncodeCoordinate(record.text(p.Lond), record.text(p.Lonm), record.text(p.Lonmm),
                                            isWest(record.text(p.EW)), LongitudeMax);
    if (!latitude)
        return {QByteArray(), ParameterTexts::badLatitude(n)};
    if (!longitude)
        return {QByteArray(), ParameterTexts::badLongitude(n)};

    const std::uint32_t radius = number(record, p.Rad, numbers, 50);
    const bool sends = record.flag(p.InGPRS) || record.flag(p.OutGPRS);
    const std::uint32_t onTime = sends ? number(record, p.OnTime, numbers, 1) * 60u : 60u;

    QByteArray bytes(Size, '\0');
    put32(bytes, 0, flags);
    put32(bytes, 4, *latitude);
    put32(bytes, 8, *longitude);
    put32(bytes, 12, radius);
    put32(bytes, 16, onTime);
    return {bytes, QString()};
}

void DecodeControlPoint(ConfigRecord &record, int n, const std::uint8_t *bytes, RadiusSign radius) {
    const PointFields &p = pointFields(n);
    const std::uint32_t flags = get32(bytes);
    record.setFlag(p.InOut, !(flags & InOutBit));
    record.setFlag(p.InGPRS, !(flags & InGprsBit));
    record.setFlag(p.OutOut, !(flags & OutOutBit));
    record.setFlag(p.OutGPRS, !(flags & OutGprsBit));

    // Shown as the unit holds it, erased flash and places off the globe included: blank fields
    // would go back as 0 degrees 0 minutes with the point's flags still armed.
    const std::uint32_t latitude = get32(bytes + 4);
    const std::uint32_t longitude = get32(bytes + 8);
    record.setText(p.NS, (latitude & HemisphereBit) ? QStringLiteral("S") : QStringLiteral("N"));
    decodeCoordinate(record, latitude, p.Latd, p.Latm, p.Latmm);
    record.setText(p.EW, (longitude & HemisphereBit) ? QStringLiteral("W") : QStringLiteral("E"));
    decodeCoordinate(record, longitude, p.Lond, p.Lonm, p.Lonmm);
    const std::uint32_t rad = get32(bytes + 12);
    record.setText(p.Rad, radius == RadiusSign::Signed ? QString::number(static_cast<std::int32_t>(rad))
                                                       : QString::number(rad));
    record.setText(p.OnTime, QString::number(get32(bytes + 16) / 60u));
    record.keepHeldPoint(n, QByteArray(reinterpret_cast<const char *>(bytes), Size));
}
