/*
 * Checks how one control point goes from text fields and flags in a ConfigRecord to a block of
 * five little-endian 32-bit words, and back. The words are flags, latitude, longitude, radius in
 * metres and time in seconds, so the tests cut the block at offsets 12 and 16 to look at the last
 * two. Encoding also writes to the record, filling up coordinate fractions, so some tests check
 * the record afterwards. A refused coordinate comes back as an error text with no bytes, while
 * text that is no number throws under the strict rule and takes a default under the other.
 */
#include "protocol/control_point.h"
#include "protocol/parameter_block.h"
#include "record/conversion_error.h"
#include "tests/protocol/test_parameter_block_fixture.h"

#include <gtest/gtest.h>

namespace {

using F = Field;

// The pointer is good while the array lives unchanged. The decoder is given no length, so the
// array must hold a whole block.
const std::uint8_t *raw(const QByteArray &bytes) {
    return reinterpret_cast<const std::uint8_t *>(bytes.constData());
}

TEST(ControlPoint, EitherWayOfBuildingGivesTheSameBytesAndReadsBack) {
    // Both pairs of rules must agree on good input; they part on bad numbers and on a refused
    // coordinate, which later tests cover.
    for (const auto &[numbers, fill] : {std::pair{PointNumbers::Strict, FractionFill::BothFirst},
                                        std::pair{PointNumbers::OrDefault, FractionFill::EachInTurn}}) {
        ConfigRecord record;
        applySettings(record, pointsA);
        const ControlPointBytes point = EncodeControlPoint(record, 1, numbers, fill);
        // A coordinate is its digits run together as one decimal number: 55, 45 and 00123 make
        // 554500123, which is 0x210D001B, stored low byte first as 1b000d21. The 60 minutes are
        // stored as 3600 seconds, 0x0E10.
        ASSERT_EQ(point.error, "");
        // Flags with bits 0 and 1 cleared; 55 45.00123 N; 37 37.50000 E; 150 m; an hour.
        EXPECT_EQ(point.bytes.toHex(), "fcffffff"
                                       "1b000d21"
                                       "f0f84616"
                                       "96000000"
                                       "100e0000");
        EXPECT_EQ(record.text(F::Point1Lonmm), "50000");

        ConfigRecord fresh;
        // Point 1 is read back as point 3: the number picks the record's fields and is not in the
        // bytes. In a fresh record the values can come from the bytes alone.
        DecodeControlPoint(fresh, 3, raw(point.bytes), RadiusSign::Unsigned);
        for (const auto &[field, text] : std::vector<std::pair<Field, QString>>{{F::Point3Latd, "55"},
                                                                                {F::Point3Latm, "45"},
                                                                                {F::Point3Latmm, "00123"},
                                                                                {F::Point3NS, "N"},
                                                                                {F::Point3Lond, "37"},
                                                                                {F::Point3Lonm, "37"},
                                                                                {F::Point3Lonmm, "50000"},
                                                                                {F::Point3EW, "E"},
                                                                                {F::Point3Rad, "150"},
                                                                                {F::edPoint3OnTime, "60"}})
            EXPECT_EQ(fresh.text(field), text) << qPrintable(text);
        EXPECT_TRUE(fresh.flag(F::Point3InOut));
        EXPECT_TRUE(fresh.flag(F::Point3InGPRS));
        EXPECT_FALSE(fresh.flag(F::Point3OutOut));
        EXPECT_FALSE(fresh.flag(F::Point3OutGPRS));
    }
}

TEST(ControlPoint, APointThatSendsNothingHoldsAMinute) {
    ConfigRecord record;
    applySettings(record, zeroPoints());
    record.setText(F::edPoint2OnTime, "7");
    const ControlPointBytes point =
        EncodeControlPoint(record, 2, PointNumbers::Strict, FractionFill::BothFirst);
    // The 7 minutes set above would be 420 seconds, a4010000; with nothing to send, 60 seconds are
    // stored instead.
    EXPECT_EQ(point.bytes.mid(16).toHex(), "3c000000");
}

TEST(ControlPoint, RadiusAndOnTimeThatAreNoNumbers) {
    ConfigRecord record;
    applySettings(record, zeroPoints());
    // Without a sending flag the time would be a minute anyway, and the default for the unreadable
    // "x" could not be told from it.
    record.setFlag(F::Point1OutGPRS, true);
    record.setText(F::Point1Rad, "");
    record.setText(F::edPoint1OnTime, "x");
    EXPECT_THROW(EncodeControlPoint(record, 1, PointNumbers::Strict, FractionFill::BothFirst),
                 ConversionError);
    const ControlPointBytes point =
        EncodeControlPoint(record, 1, PointNumbers::OrDefault, FractionFill::BothFirst);
    EXPECT_EQ(point.bytes.mid(12).toHex(), "32000000"
                                           "3c000000"); // 50 m, one minute
}

TEST(ControlPoint, ARefusedLatitudeAndTheLongitudeFraction) {
    struct Case {
        FractionFill fill;
        const char *longitudeFraction;
    } cases[] = {{FractionFill::BothFirst, "50000"}, {FractionFill::EachInTurn, "5"}};
    // The latitude fails first. BothFirst has by then padded both fractions, so "5" is already
    // "50000"; EachInTurn stops before the longitude and leaves "5".
    for (const Case &c : cases) {
        ConfigRecord record;
        applySettings(record, zeroPoints());
        record.setText(F::Point2Latd, "91");
        record.setText(F::Point2Lonmm, "5");
        const ControlPointBytes point = EncodeControlPoint(record, 2, PointNumbers::Strict, c.fill);
        EXPECT_TRUE(point.bytes.isEmpty());
        EXPECT_EQ(point.error, "Неверная широта контрольной точки 2");
        EXPECT_EQ(record.text(F::Point2Latmm), "00000");
        EXPECT_EQ(record.text(F::Point2Lonmm), c.longitudeFraction);
    }
}

TEST(ControlPoint, RadiusWordAboveTheSignedRange) {
    QByteArray bytes(PointUnits::Size, '\0');
    // Byte 15 is the high byte of the radius word at 12 to 15, making it 0x80000000: 2147483648
    // unsigned, or the lowest 32-bit value when signed.
    bytes[15] = char(0x80);
    for (const auto &[sign, text] :
         {std::pair{RadiusSign::Signed, "-2147483648"}, std::pair{RadiusSign::Unsigned, "2147483648"}}) {
        ConfigRecord record;
        DecodeControlPoint(record, 1, raw(bytes), sign);
        EXPECT_EQ(record.text(F::Point1Rad), text);
    }
}

} // namespace
