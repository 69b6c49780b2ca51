// The provisioning station over the libftdi1 backend: emulated bridges on the bus, each unit found
// by its USB serial number, written, proved and recorded in turn, as on a bench.
#include "registry/device_database.h"
#include "sim/sample_unit.h"
#include "station/provisioning_station.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/unit_rig.h"
#include "tests/usb/usb_fixture.h"

#include <QTemporaryDir>

namespace {

class StationOnBridgesTest : public UsbTest {};

TEST_F(StationOnBridgesTest, EveryUnitOnTheBusIsWrittenInTurnAndAForeignBridgeIsLeftAlone) {
    QTemporaryDir dir;
    EmulatedFt232r &first = plug("Quorvatex", "12345");
    EmulatedFt232r &foreign = plug("FT232R USB UART", "A50285BI");
    EmulatedFt232r &second = plug("Quorvatex", "12346");
    for (EmulatedFt232r *bridge : {&first, &second}) {
        LoadSampleConfiguration(bridge->unit());
        bridge->unit().firmwareVersion = "1.02";
    }

    ConfigRecord record;
    UnitRig::makeWritable(record);
    record.setText(Field::edPassword, "Fleet123");
    CommandInfo status;
    ScriptedPrompts prompts;
    prompts.openAnswers = {dir.filePath("fleet")};
    DeviceDatabase database(record, status, prompts);
    database.OpenClick();
    Session session{record, *link, status, prompts};
    ProvisioningStation station(*driver);

    EXPECT_FALSE(station.RunPass(session, database.recordUnitCallback()));

    QStringList rows;
    for (const BatchRow &row : station.batch().rows())
        rows.append(QString::number(row.unitNumber) + " " + row.firmware + ": " + row.result);
    rows.sort(); // in the order libusb lists the bridges
    EXPECT_EQ(rows, QStringList({"12345 1.02: Записано и проверено", "12346 1.02: Записано и проверено"}));
    EXPECT_EQ(first.unit().settings.serialNumber, "12345");
    EXPECT_EQ(second.unit().settings.serialNumber, "12346");
    EXPECT_EQ(second.unit().settings.password, "Fleet123");
    EXPECT_TRUE(foreign.unit().requests().isEmpty());
    EXPECT_FALSE(link->isOpen());
    const QByteArray db = readBytes(dir.filePath("fleet.qvx"));
    EXPECT_TRUE(db.startsWith("Quorvatex database 1.3\r\n2 records\r\n")) << db.left(60).toStdString();
    EXPECT_TRUE(db.contains("\n12345:\tPASSWORD=Fleet123;"));
    EXPECT_TRUE(db.contains("\n12346:\tPASSWORD=Fleet123;"));
}

// The bridge goes from the bus at the first record the write sends: libusb loses the device, the
// station tells why and goes on with the next unit.
TEST_F(StationOnBridgesTest, AUnitPulledOutDuringItsWriteIsReportedAndTheNextIsWritten) {
    EmulatedFt232r &gone = plug("Quorvatex", "12345");
    EmulatedFt232r &next = plug("Quorvatex", "12346");
    for (EmulatedFt232r *bridge : {&gone, &next}) {
        LoadSampleConfiguration(bridge->unit());
        bridge->unit().firmwareVersion = "1.02";
    }
    gone.unit().setFrameFault(128, Fault::Unplugged);

    ConfigRecord record;
    UnitRig::makeWritable(record);
    CommandInfo status;
    ScriptedPrompts prompts;
    Session session{record, *link, status, prompts};
    ProvisioningStation station(*driver);
    station.RunPass(session, {});

    QStringList rows;
    for (const BatchRow &row : station.batch().rows())
        rows.append(QString::number(row.unitNumber) + ": " + row.result);
    rows.sort();
    EXPECT_EQ(rows,
              QStringList({"12345: устройство отключено во время записи", "12346: Записано и проверено"}));
    EXPECT_FALSE(link->isOpen());
}

} // namespace
