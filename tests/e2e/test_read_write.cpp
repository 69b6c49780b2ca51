#include "config/read_settings.h"
#include "config/validation.h"
#include "config/write_settings.h"
#include "tests/support/field_values.h"
#include "tests/support/unit_rig.h"

#include <utility>
#include <vector>

namespace {

// The fields both paths carry to the unit and back.
const std::vector<Field> &carriedByEveryPath() {
    // Built on the first call and kept for the whole run, so callers may hold the reference. A
    // field added to both protocols has to be added here too, or no round trip checks it.
    static const std::vector<Field> fields = [] {
        std::vector<Field> f = {Field::Edit1,        Field::Edit2,         Field::AnalogTime,
                                Field::CounterTime,  Field::CounterTime34, Field::edPassword,
                                Field::WriteMethod,  Field::StaticBox,     Field::WideWrite,
                                Field::Ain1,         Field::Usr1,          Field::Ain2,
                                Field::Usr2,         Field::AnalogWrite1,  Field::AnalogWrite2,
                                Field::AnalogMethod, Field::AutoIP,        Field::DevIP,
                                Field::Netmask,      Field::DefGW,         Field::ip,
                                Field::port,         Field::Sert,          Field::NoEncr,
                                Field::bit64,        Field::WiFiKey,       Field::WiFiName};
        // Input and point numbers start at 1: four inputs with five fields each, three points with
        // fourteen.
        for (int n = 1; n <= 4; ++n) {
            const InputFields &in = inputFields(n);
            f.insert(f.end(), {in.InputBox, in.GPRS, in.RadioButton, in.CheckBox, in.TempBox});
        }
        for (int n = 1; n <= 3; ++n) {
            const PointFields &p = pointFields(n);
            f.insert(f.end(), {p.Latd, p.Latm, p.Latmm, p.NS, p.Lond, p.Lonm, p.Lonmm, p.EW, p.Rad, p.InOut,
                               p.OutOut, p.InGPRS, p.OutGPRS, p.OnTime});
        }
        return f;
    }();
    return fields;
}

// Only the parameter block carries the sending schedule and the network type.
const std::vector<Field> &carriedByTheBlockOnly() {
    // These are compared for equality on 1.02 only. On the text firmwares each one must keep the
    // value the reading window had before.
    static const std::vector<Field> fields = {Field::cbSendMethod, Field::SendTime1, Field::SendTime2,
                                              Field::SendTime3,    Field::OnTime1,   Field::OnTime2,
                                              Field::OnTime3,      Field::rgWiFiType};
    return fields;
}

// Every carried field away from its default, and every input mode and point flag in use.
void configureAll(ConfigRecord &r) {
    // Comes first because it prepares a record the write accepts; the values set below must win
    // over it.
    UnitRig::makeWritable(r);
    r.setText(Field::edPassword, "Pass_123");
    r.setText(Field::Edit1, "30");
    r.setChoice(Field::WriteMethod, 0);
    r.setText(Field::Edit2, "300");
    r.setText(Field::AnalogTime, "60");
    r.setText(Field::CounterTime, "1800");
    r.setText(Field::CounterTime34, "900");
    r.setFlag(Field::StaticBox, true);
    r.setFlag(Field::WideWrite, true);
    r.setFlag(Field::RadioButton6, true);
    r.setText(Field::DevIP, "10.1.2.3");
    r.setText(Field::Netmask, "255.255.0.0");
    r.setText(Field::DefGW, "10.1.0.1");
    r.setText(Field::port, "9000");
    r.setChoice(Field::Sert, 1);
    r.setFlag(Field::WEP, true);
    r.setText(Field::WiFiKey, "0A1B2C3D4E");
    r.setText(Field::WiFiName, "Depot_7");
    r.setChoice(Field::cbSendMethod, 2);
    // SendTime2 and OnTime2 are left alone on purpose: the round trip gives exactly these two a
    // value in the reading window instead, so every block-only field differs between the two
    // windows before the read.
    r.setTime(Field::SendTime1, QTime(8, 30));
    r.setTime(Field::SendTime3, QTime(23, 5));
    r.setText(Field::OnTime1, "15");
    r.setText(Field::OnTime3, "180");
    r.setChoice(Field::rgWiFiType, 1);

    // Inputs 1, 2 and 3 get different combinations, so settings that land on the wrong one of them
    // show up as a mismatch.
    r.setChoice(Field::InputBox1, 1);
    r.setFlag(Field::GPRS1, true);
    r.setFlag(Field::AnalogWrite1, true);
    r.setChoice(Field::AnalogMethod, 0);
    r.setText(Field::Ain1, "700");
    r.setFlag(Field::TempBox2, true);
    r.setText(Field::Ain2, "500");
    r.setText(Field::Usr2, "20");
    r.setFlag(Field::CheckBox3, true);
    r.setChoice(Field::InputBox3, 1);
    r.setFlag(Field::TempBox4, true);

    // Point 1 has minutes and a southern latitude, point 2 stays as it was, and point 3 sits at
    // the largest degrees, 90 and 180, with a western longitude.
    r.setText(Field::Point1Latd, "55");
    r.setText(Field::Point1Latm, "45");
    r.setText(Field::Point1Latmm, "123");
    r.setText(Field::Point1NS, "S");
    r.setText(Field::Point1Lond, "37");
    r.setText(Field::Point1Lonm, "36");
    r.setText(Field::Point1Lonmm, "5");
    r.setText(Field::Point1Rad, "120");
    r.setFlag(Field::Point1InGPRS, true);
    r.setText(Field::edPoint1OnTime, "30");
    r.setFlag(Field::Point3InOut, true);
    r.setFlag(Field::Point3OutOut, true);
    r.setFlag(Field::Point3OutGPRS, true);
    r.setText(Field::edPoint3OnTime, "90");
    r.setText(Field::Point3Latd, "90");
    r.setText(Field::Point3Lond, "180");
    r.setText(Field::Point3EW, "W");
}

class ReadWrite : public ::testing::TestWithParam<const char *> {};

TEST_P(ReadWrite, WhatIsWrittenReadsBackIntoAWindowHoldingOtherValues) {
    const QByteArray firmware = GetParam();
    const bool framed = firmware == "1.02";
    UnitRig w;
    w.useFirmware(firmware);
    configureAll(w.record);
    ASSERT_TRUE(WriteSettings(w.session, nullptr).written()) << w.status.text().toStdString();
    EXPECT_TRUE(w.unit.unexpected().isEmpty());
    EXPECT_EQ(w.unit.countOf("DEBUG_GET_PTR$"), firmware == "0.99" ? 0 : 1);
    EXPECT_EQ(w.unit.countOf("DHCP=0;$"), framed ? 0 : 1);

    // Another window, on the same unit: defaults, with the schedule set apart from the written one.
    ConfigRecord other;
    other.setChoice(Field::cbSendMethod, 1);
    other.setTime(Field::SendTime2, QTime(12, 0));
    other.setText(Field::OnTime2, "44");
    CommandInfo status;
    DeviceLink link(w.driver, w.clock);
    Session session{other, link, status, w.prompts};
    w.unit.clearLog();
    ASSERT_TRUE(ReadSettings(session) == ReadOutcome::Read) << status.text().toStdString();
    EXPECT_EQ(status.text(), "Данные успешно считаны из устройства");
    EXPECT_EQ(status.note(), "");
    EXPECT_TRUE(w.unit.unexpected().isEmpty());

    for (const Field field : carriedByEveryPath())
        EXPECT_EQ(valueOf(other, field), valueOf(w.record, field)) << fieldName(field).toStdString();
    for (const Field field : carriedByTheBlockOnly()) {
        if (framed)
            EXPECT_EQ(valueOf(other, field), valueOf(w.record, field)) << fieldName(field).toStdString();
        else
            EXPECT_NE(valueOf(other, field), valueOf(w.record, field))
                << fieldName(field).toStdString() << " keeps what the window held";
    }
}

// A unit whose control points hold erased flash (never written) shows them as they decode, and
// the window read from it writes them back as they were: erased, not 0 degrees with the flags armed.
TEST_P(ReadWrite, ErasedControlPointsReadAsTheyAreAndGoBackErased) {
    const QByteArray firmware = GetParam();
    UnitRig w;
    w.useFirmware(firmware);
    for (QByteArray &point : w.unit.settings.points)
        point = QByteArray(20, '\xFF');
    UnitRig::makeWritable(w.record);
    w.record.setText(Field::Point2Latd, "12");
    ASSERT_TRUE(ReadSettings(w.session) == ReadOutcome::Read) << w.status.text().toStdString();
    for (int n = 1; n <= 3; ++n) {
        const PointFields &p = pointFields(n);
        for (const Field field : {p.Latd, p.Lond})
            EXPECT_EQ(w.record.text(field), "214") << fieldName(field).toStdString();
        EXPECT_EQ(w.record.text(p.NS), "S");
        EXPECT_EQ(w.record.text(p.Rad), firmware >= "1.02" ? "4294967295" : "-1");
    }

    w.unit.clearLog();
    ASSERT_TRUE(WriteSettings(w.session, nullptr).written()) << w.status.text().toStdString();
    EXPECT_EQ(w.status.text(), "Данные успешно записаны в устройство");
    EXPECT_EQ(w.status.note(), "");
    QByteArray sent;
    for (const QByteArray &request : w.unit.requests()) {
        if (request.startsWith("HDRV") && request[12] == char(131))
            sent = request.mid(16);
        else if (request.startsWith("GSM_SET_CPOINT"))
            sent += request.mid(16, 20);
    }
    EXPECT_EQ(sent.toHex(), QByteArray(60, '\xFF').toHex());
}

// Characters code page 1251 has no code for are refused before the link opens: the unit is sent
// nothing at all, and the engineer reads which field to mend.
TEST_P(ReadWrite, TextsWithoutA1251CodeNeverReachTheUnit) {
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const struct {
        const char *name;
        Field field;
        QString text;
        QString refusal;
    } cases[] = {
        {"five UTF-16 units of key", Field::WiFiKey, "abc" + emoji,
         "Ключ сети должем иметь 5 ASCII или 10 HEX символов"},
        {"ten UTF-16 units of key", Field::WiFiKey, "0A1B2C3D" + emoji,
         "Ключ сети должем иметь 5 ASCII или 10 HEX символов"},
        {"eight UTF-16 units of password", Field::edPassword, "Pass_1" + emoji,
         "Пароль должем иметь 8 символов"},
        {"network name", Field::WiFiName, "Depot" + emoji, "Имя сети (SSID): недопустимый символ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnitRig w;
        w.useFirmware(GetParam());
        configureAll(w.record);
        w.record.setText(c.field, c.text);
        EXPECT_FALSE(WriteSettings(w.session, nullptr).written());
        EXPECT_EQ(w.status.text(), c.refusal);
        EXPECT_TRUE(w.status.isRed());
        EXPECT_TRUE(w.unit.requests().isEmpty());
        EXPECT_FALSE(w.linkOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, ReadWrite, ::testing::Values("0.99", "1.01", "1.02"));

// One unit has one configuration: written over one protocol, it reads back over the other, as when
// the unit's firmware changes (or the demo switches it).
class AcrossFirmware : public ::testing::TestWithParam<std::pair<const char *, const char *>> {};

TEST_P(AcrossFirmware, WhatOneProtocolWroteTheOtherReads) {
    const auto [written, read] = GetParam();
    UnitRig w;
    w.useFirmware(written);
    configureAll(w.record);
    ASSERT_TRUE(WriteSettings(w.session, nullptr).written()) << w.status.text().toStdString();

    w.unit.firmwareVersion = read;
    ConfigRecord other;
    CommandInfo status;
    DeviceLink link(w.driver, w.clock);
    Session session{other, link, status, w.prompts};
    ASSERT_TRUE(ReadSettings(session) == ReadOutcome::Read) << status.text().toStdString();
    EXPECT_EQ(status.text(), "Данные успешно считаны из устройства");
    EXPECT_TRUE(w.unit.unexpected().isEmpty());
    for (const Field field : carriedByEveryPath())
        EXPECT_EQ(valueOf(other, field), valueOf(w.record, field)) << fieldName(field).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Firmware, AcrossFirmware,
                         ::testing::Values(std::make_pair("1.01", "1.02"), std::make_pair("1.02", "1.01")));

// A key whose bytes hold zeros, as another tool may have written it, reads whole on both paths.
TEST(AcrossFirmwareKeys, AHexKeyWithZeroBytesReadsWholeOnEitherPath) {
    for (const char *firmware : {"1.01", "1.02"}) {
        SCOPED_TRACE(firmware);
        UnitRig w;
        w.useFirmware(firmware);
        w.unit.settings.network["WKEY"] = "2:" + QByteArray::fromHex("0011aabbccddeeff0011223344");
        ASSERT_TRUE(ReadSettings(w.session) == ReadOutcome::Read) << w.status.text().toStdString();
        EXPECT_TRUE(w.record.flag(Field::bit128));
        EXPECT_EQ(w.record.text(Field::WiFiKey), "0011AABBCCDDEEFF0011223344");
    }
}

} // namespace
