#include "config/read_settings.h"
#include "config/write_settings.h"
#include "sim/sample_unit.h"
#include "sim/virtual_unit.h"
#include "tests/support/unit_rig.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

QByteArray le32(std::uint32_t value) {
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

QByteArray point(std::uint32_t flags, std::uint32_t latitude, std::uint32_t longitude, std::uint32_t radius,
                 std::uint32_t onTime) {
    return le32(flags) + le32(latitude) + le32(longitude) + le32(radius) + le32(onTime);
}

constexpr std::uint32_t South = 0x80000000u;

// What the unit may hold in its first control point, and what the window shows of it.
struct HeldPoint {
    const char *name;
    QByteArray bytes; // empty: the text query answers "EMPTY", the record reads as erased flash
    std::vector<std::pair<Field, QString>> shown;
    QString textRadius;  // the text query shows the radius as a signed number
    QString blockRadius; // the parameter block as an unsigned one
    // Once the engineer changes the radius: the point built from the fields, or the refusal.
    QString changedBytes;
    QString changedRefusal;
};

const std::vector<HeldPoint> &heldPoints() {
    static const std::vector<HeldPoint> points = {
        // Sends on entering and leaving, a flag bit the window has no box for clear, 90 seconds.
        {"in range",
         point(~0x112u, 55 * 10000000u + 45 * 100000u + 123, 37 * 10000000u + 37 * 100000u + 50000, 150, 90),
         {{Field::Point1Latd, "55"}, {Field::Point1Latmm, "00123"}, {Field::edPoint1OnTime, "1"}},
         "150",
         "150",
         "edffffff"
         "1b000d21"
         "f0f84616"
         "c8000000"
         "3c000000",
         ""},
        {"60 minutes of latitude",
         point(~0u, 55 * 10000000u + 60 * 100000u, 37 * 10000000u, 100, 60),
         {{Field::Point1Latd, "55"}, {Field::Point1Latm, "60"}, {Field::Point1Latmm, "00000"}},
         "100",
         "100",
         "",
         "Неверная широта контрольной точки 1"},
        {"95 degrees",
         point(~0x2u, South | 95 * 10000000u, 37 * 10000000u, 100, 300),
         {{Field::Point1Latd, "95"}, {Field::Point1NS, "S"}, {Field::edPoint1OnTime, "5"}},
         "100",
         "100",
         "",
         "Неверная широта контрольной точки 1"},
        {"181 degrees west",
         point(~0u, 10 * 10000000u, South | 181 * 10000000u, 100, 60),
         {{Field::Point1Lond, "181"}, {Field::Point1EW, "W"}},
         "100",
         "100",
         "",
         "Неверная долгота контрольной точки 1"},
        {"erased flash",
         QByteArray(20, '\xFF'),
         {{Field::Point1Latd, "214"},
          {Field::Point1Latm, "74"},
          {Field::Point1Latmm, "83647"},
          {Field::Point1NS, "S"},
          {Field::Point1Lond, "214"},
          {Field::Point1EW, "W"},
          {Field::edPoint1OnTime, "71582788"}},
         "-1",
         "4294967295",
         "",
         "Неверная широта контрольной точки 1"},
        // Every flag bit clear: all four actions checked, on-time 0.
        {"all zero",
         QByteArray(20, '\0'),
         {{Field::Point1Latd, "0"}, {Field::Point1Latmm, "00000"}, {Field::edPoint1OnTime, "0"}},
         "0",
         "0",
         "e4ffffff"
         "00000000"
         "00000000"
         "c8000000"
         "00000000",
         ""},
        {"EMPTY", QByteArray(), {}, "50", "4294967295", "", ""},
    };
    return points;
}

// The 20 bytes the window sends for its fresh point 1 (nothing checked, 0 degrees, radius 50).
const char *const kFreshPoint = "ffffffff"
                                "00000000"
                                "00000000"
                                "32000000"
                                "3c000000";

QByteArray sentPoint(const VirtualUnit &unit) {
    QByteArray sent;
    for (const QByteArray &request : unit.requests()) {
        if (request.startsWith("HDRV") && request[12] == char(131))
            sent = request.mid(16, 20);
        else if (request.startsWith("GSM_SET_CPOINT1,"))
            sent = request.mid(16, 20);
    }
    return sent;
}

class HeldPoints : public ::testing::TestWithParam<const char *> {};

// Points the unit holds outside the ranges the window allows are shown as they decode, and go back
// byte for byte while nobody changes them; a changed one is checked and built from its fields as
// any other, so a place off the globe is refused by name instead of going out as 0 degrees.
TEST_P(HeldPoints, UntouchedComeBackByteForByteChangedAreChecked) {
    const QByteArray firmware = GetParam();
    const bool block = firmware >= "1.02";
    for (const HeldPoint &held : heldPoints()) {
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(held.name) + (changed ? ", radius changed" : ", untouched"));
            UnitRig w;
            LoadSampleConfiguration(w.unit);
            w.unit.firmwareVersion = firmware;
            w.unit.settings.points[0] = held.bytes;
            const QByteArray others[] = {w.unit.settings.points[1], w.unit.settings.points[2]};
            w.record.showUnitNumber(12345);
            w.record.ShowDeviceMac(12345);
            ASSERT_TRUE(ReadSettings(w.session) == ReadOutcome::Read) << w.status.text().toStdString();
            for (const auto &[field, text] : held.shown)
                EXPECT_EQ(w.record.text(field), text) << fieldName(field).toStdString();
            const bool empty = held.bytes.isEmpty();
            EXPECT_EQ(w.record.text(Field::Point1Rad), block ? held.blockRadius : held.textRadius);

            if (changed)
                w.record.setText(Field::Point1Rad, "200");
            w.unit.clearLog();
            const WriteOutcome outcome = WriteSettings(w.session, nullptr);
            // The unit's own bytes, or for a text unit that has no point the window's fresh one.
            const QByteArray untouched =
                empty ? (block ? QByteArray(20, '\xFF') : QByteArray::fromHex(kFreshPoint)) : held.bytes;
            QString expected = changed ? held.changedBytes : QString::fromLatin1(untouched.toHex());
            if (changed && empty)
                expected = QStringLiteral("ffffffff"
                                          "00000000"
                                          "00000000"
                                          "c8000000"
                                          "3c000000");
            if (changed && empty && block) {
                // Erased flash read off the block: a changed point lies off the globe.
                EXPECT_FALSE(outcome.written());
                EXPECT_EQ(w.status.text(), "Неверная широта контрольной точки 1");
                continue;
            }
            if (!changed || held.changedRefusal.isEmpty()) {
                ASSERT_TRUE(outcome.written()) << w.status.text().toStdString();
                EXPECT_EQ(w.status.text(), "Данные успешно записаны в устройство");
                EXPECT_EQ(QString::fromLatin1(sentPoint(w.unit).toHex()), expected);
                EXPECT_EQ(w.unit.settings.points[1], others[0]);
                EXPECT_EQ(w.unit.settings.points[2], others[1]);
            } else {
                EXPECT_FALSE(outcome.written());
                EXPECT_EQ(w.status.text(), held.changedRefusal);
                EXPECT_TRUE(w.unit.requests().isEmpty()) << "nothing is sent before the refusal";
                EXPECT_EQ(w.unit.settings.points[0], held.bytes);
            }
        }
    }
}

// Two writes in a row without a read between: the point the first sent back is still the unit's.
TEST_P(HeldPoints, ASecondWriteStillSendsThePointAsTheUnitHoldsIt) {
    UnitRig w;
    LoadSampleConfiguration(w.unit);
    w.unit.firmwareVersion = GetParam();
    w.unit.settings.points[0] = point(0, 55 * 10000000u + 60 * 100000u, 0, 7, 61);
    w.record.showUnitNumber(12345);
    ASSERT_TRUE(ReadSettings(w.session) == ReadOutcome::Read);
    w.record.setText(Field::port, "9000");
    ASSERT_TRUE(WriteSettings(w.session, nullptr).written()) << w.status.text().toStdString();
    w.unit.clearLog();
    ASSERT_TRUE(WriteSettings(w.session, nullptr).written()) << w.status.text().toStdString();
    EXPECT_EQ(sentPoint(w.unit).toHex(), point(0, 55 * 10000000u + 60 * 100000u, 0, 7, 61).toHex());
    EXPECT_EQ(w.record.text(Field::Point1Rad), "7") << "no correction of a point nobody changed";
}

INSTANTIATE_TEST_SUITE_P(Firmware, HeldPoints, ::testing::Values("1.01", "1.02"),
                         [](const auto &info) { return "v" + std::string(info.param).erase(1, 1); });

} // namespace
