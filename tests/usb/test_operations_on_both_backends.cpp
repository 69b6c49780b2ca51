// Whole reads and writes of a unit through DeviceLink on the libftdi1 backend over emulated USB give
// what the same operation gives on the virtual backend: the same fields, texts and request log.
#include "config/read_settings.h"
#include "config/write_settings.h"
#include "sim/virtual_d2xx.h"
#include "tests/support/field_values.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/unit_rig.h"
#include "tests/usb/usb_fixture.h"

#include <QTime>
#include <ostream>

namespace {

struct Operation {
    const char *name;
    QByteArray firmware; // "1.01" speaks text commands, "1.02" frames
    bool write;
};

void PrintTo(const Operation &c, std::ostream *os) {
    *os << c.name;
}

// What one run leaves behind, held by value, so that two runs can be compared after their record
// and link are gone.
struct Outcome {
    bool succeeded = false;
    QString status, note;
    QStringList fields; // "name=value" for every field of the record
    QList<QByteArray> requests;
    QList<QByteArray> unexpected;
};

// A unit away from its defaults, so a read has something to carry.
void seed(VirtualUnit &unit, const QByteArray &firmware) {
    unit.firmwareVersion = firmware;
    unit.settings.rate = 45;
    unit.settings.periodSend = 600;
    unit.settings.analogPeriod = 20;
    unit.settings.network["DEVIP"] = "10.9.8.7";
    unit.settings.network["WFPOINT"] = "yard_2";
}

// A record a write accepts, with values away from the defaults on every page.
void fill(ConfigRecord &record, const QByteArray &firmware) {
    UnitRig::makeWritable(record);
    // The record has to name the firmware seed() gave the unit: "1.02" splits into 1 and 2. A
    // missing part would count as 0, since value() returns an empty array for it.
    const QList<QByteArray> version = firmware.split('.');
    record.setFirmwareVersion(version.value(0).toInt(), version.value(1).toInt());
    record.setText(Field::edPassword, "Pass_123");
    record.setText(Field::Edit1, "30");
    record.setText(Field::Edit2, "300");
    record.setText(Field::DevIP, "10.1.2.3");
    record.setText(Field::WiFiName, "Depot_7");
    record.setFlag(Field::GPRS1, true);
    record.setText(Field::Point1Latd, "55");
    record.setText(Field::Point1Rad, "120");
    record.setChoice(Field::cbSendMethod, 2);
    record.setTime(Field::SendTime1, QTime(8, 30));
}

// Runs one operation from the same starting point on either backend: a freshly seeded unit, a new
// record and a new link. Only the driver, unit and clock differ, so a difference between two
// outcomes comes from the backend.
Outcome run(const Operation &op, D2xx &driver, VirtualUnit &unit, Clock &clock) {
    seed(unit, op.firmware);
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    DeviceLink link(driver, clock);
    link.setTargetSerial("12345");
    Session session{record, link, status, prompts};
    Outcome outcome;
    if (op.write) {
        fill(record, op.firmware);
        outcome.succeeded = WriteSettings(session, nullptr).written();
    } else {
        outcome.succeeded = ReadSettings(session) == ReadOutcome::Read;
    }
    EXPECT_FALSE(link.isOpen()) << "closed on the way out";
    outcome.status = status.text();
    outcome.note = status.note();
    // allFields() gives both runs the same order and length, which lets the test compare the lists
    // by index.
    for (const FieldInfo &info : allFields())
        outcome.fields.append(info.name + '=' + valueOf(record, info.field));
    outcome.requests = unit.requests();
    outcome.unexpected = unit.unexpected();
    return outcome;
}

class BothBackends : public UsbTest, public ::testing::WithParamInterface<Operation> {};

TEST_P(BothBackends, GiveTheSameFieldsTextsAndRequests) {
    const Operation &op = GetParam();

    VirtualClock virtualClock;
    VirtualD2xx virtualDriver(virtualClock);
    VirtualUnit &virtualUnit = virtualDriver.addDevice("Quorvatex", "12345");
    // The virtual run is the reference. It must succeed without unexpected requests first, or two
    // runs failing alike would count as agreement.
    const Outcome expected = run(op, virtualDriver, virtualUnit, virtualClock);
    ASSERT_TRUE(expected.succeeded) << expected.status.toStdString();
    ASSERT_TRUE(expected.unexpected.isEmpty());

    // Same description and serial as the virtual unit, since run() targets "12345" on both.
    EmulatedFt232r &bridge = plug("Quorvatex", "12345");
    const Outcome got = run(op, *driver, bridge.unit(), clock);
    EXPECT_TRUE(got.succeeded) << got.status.toStdString();
    EXPECT_EQ(got.status, expected.status);
    EXPECT_EQ(got.note, expected.note);
    EXPECT_EQ(got.requests, expected.requests);
    EXPECT_TRUE(got.unexpected.isEmpty());
    // Compared one by one so that a failure names the field that differs; value() gives an empty
    // string for a missing entry instead of reading past the end.
    for (int i = 0; i < expected.fields.size(); ++i)
        EXPECT_EQ(got.fields.value(i), expected.fields[i]);
    // Shows that the operation really went through the emulated bridge and released it afterwards.
    EXPECT_EQ(bridge.line().baud, 1000000);
    EXPECT_FALSE(bridge.interfaceClaimed());
}

// Each firmware is both read and written, so the text commands and the frames are covered in both
// directions.
INSTANTIATE_TEST_SUITE_P(Unit, BothBackends,
                         ::testing::Values(Operation{"TextRead", "1.01", false},
                                           Operation{"TextWrite", "1.01", true},
                                           Operation{"FramedRead", "1.02", false},
                                           Operation{"FramedWrite", "1.02", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
