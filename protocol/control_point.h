#pragma once

#include "record/config_record.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// One control point as the unit holds it, 20 bytes, the same in the text set/get commands and in
// the parameter block: the flags word (bits 0, 1, 3, 4 cleared for entering with output, entering
// with sending, leaving with output, leaving with sending), latitude, longitude, radius and the
// on-time in seconds, all little-endian.

namespace PointUnits {
constexpr int Size = 20;
constexpr int LatitudeMax = 90;
constexpr int LongitudeMax = 180;
// A coordinate is degrees * DegreeUnits + minutes * MinuteUnits + the five-digit fraction of a
// minute, with HemisphereBit set for south or west.
constexpr std::uint32_t DegreeUnits = 10000000;
constexpr std::uint32_t MinuteUnits = 100000;
constexpr std::uint32_t HemisphereBit = 0x80000000u;
} // namespace PointUnits

// How radius and on-time texts are read: as whole numbers (ConversionError otherwise), or with the
// field's default (radius 50, on-time 1 minute) for a text that is not one.
enum class PointNumbers { Strict, OrDefault };

// How the minute fractions are filled up to five digits in the record ("5" is half a minute and
// becomes "50000"). BothFirst fills both before either coordinate is converted, and converts both
// before refusing either. EachInTurn fills each just before its coordinate and stops at the first
// coordinate off the globe, leaving what follows as it was.
enum class FractionFill { BothFirst, EachInTurn };

struct ControlPointBytes {
    QByteArray bytes; // 20 bytes; empty when refused
    QString error;    // which coordinate of the point lies off the globe
};

// Builds point n (1..3) from the record, writing the filled-up fractions back into it. A
// coordinate text that is not a whole number throws ConversionError. A point the record holds as it
// was read (ConfigRecord::heldPoint) is given back as the unit's own bytes, neither filled nor
// checked.
ControlPointBytes EncodeControlPoint(ConfigRecord &record, int n, PointNumbers numbers, FractionFill fill);

// How the radius word is shown: as a signed or as an unsigned 32-bit number.
enum class RadiusSign { Signed, Unsigned };

// Applies the 20 bytes of point n (1..3) to the record, whatever they hold (erased flash, minutes
// above 59, degrees off the globe), and keeps them as the unit's while the record takes values
// from the unit. Fractions are shown with five digits so that they keep their place behind the
// minute's point.
void DecodeControlPoint(ConfigRecord &record, int n, const std::uint8_t *bytes, RadiusSign radius);
