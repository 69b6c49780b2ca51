/*
 * Writes a prepared record to a simulated unit and checks, byte for byte, what lands in the
 * database files. The fixture fills the record and wires it, the link, the prompts and the
 * database together. Each test then passes the database's callback to WriteSettings, so one call
 * covers both the device write and the registration. Scripted answers stand in for the file
 * dialogs and have to be set before the call that asks for them.
 */
#include "config/record/command_info.h"
#include "config/record/config_record.h"
#include "config/session.h"
#include "config/write_settings.h"
#include "device/clock.h"
#include "device/device_link.h"
#include "files/device_database.h"
#include "sim/virtual_d2xx.h"
#include "tests/files/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readBytes(const QString &path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing database fails the comparison with
    // the expected text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A write to the virtual unit, with the device database connected as the window connects it.
class WriteRecordsUnitTest : public ::testing::TestWithParam<const char *> {
protected:
    WriteRecordsUnitTest() {
        unit.firmwareVersion = GetParam();
        // "1.02" splits into "1" and "02", which become the numbers 1 and 2; a part that is absent
        // would become 0.
        const QList<QByteArray> version = QByteArray(GetParam()).split('.');
        record.setFirmwareVersion(version.value(0).toInt(), version.value(1).toInt());
        // The password holds a semicolon on purpose: the expected rows show it unescaped, next to
        // the semicolon and tab that end a field.
        record.setText(Field::edPassword, "Pw;x-_42");
        record.setText(Field::ip, "10.0.0.1");
        record.setText(Field::port, "2300");
        record.setText(Field::Edit1, "15");
        record.showUnitNumber(12345);
        record.ShowDeviceMac(12345);
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // Declaration order matters from here on: the driver takes the clock, the link takes both, and
    // the session and database take the members above them.
    VirtualClock clock;
    VirtualD2xx driver{clock};
    VirtualUnit &unit{driver.addDevice("Quorvatex", "12345")};
    DeviceLink link{driver, clock};
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    Session session{record, link, status, prompts};
    DeviceDatabase database{record, status, prompts};
};

TEST_P(WriteRecordsUnitTest, AWrittenUnitIsInTheDatabaseAndItsCompanion) {
    prompts.openAnswers = {path("fleet")};
    database.OpenClick();
    ASSERT_EQ(status.text(), "Создан новый файл");

    ASSERT_TRUE(WriteSettings(session, database.recordUnitCallback()));
    EXPECT_FALSE(status.isRed());
    EXPECT_EQ(status.note(), "");
    EXPECT_EQ(
        readBytes(path("fleet.qvx")),
        QByteArray("Quorvatex database 1.3\r\n1 records\r\n"
                   "12345:\tPASSWORD=Pw;x-_42;\tTELNUM=;\tPIN=;\tPERIODWR=15;\tPERIODSEND=120;\tAPNAPN=;"
                   "\tAPNUSR=;\tAPNPWD=;\tIP=10.0.0.1;\tPORT=2300;\tUSSD=\r\n"));
    EXPECT_EQ(readBytes(path("fleet-srv.qvx")),
              QByteArray("Quorvatex database 1.3\r\n1 records\r\n12345:\tPASSWORD=Pw;x-_42;\r\n"));
    EXPECT_FALSE(driver.isOpen(0));
}

// The write still succeeds, and the engineer sees that the unit did not reach the database.
TEST_P(WriteRecordsUnitTest, ADatabaseThatCannotBeSavedStaysVisibleAfterTheWrite) {
    // The folder "missing" is never created, so the path chosen in the dialog cannot be saved to.
    prompts.saveAnswers = {path("missing/fleet.qvx")};
    ASSERT_TRUE(WriteSettings(session, database.recordUnitCallback()));
    EXPECT_EQ(prompts.saveDialogs.size(), 1u); // no database chosen: asked for one
    EXPECT_TRUE(status.note().contains("Ошибка сохранения файла"));
    EXPECT_EQ(database.deviceRegister().FindEntry(12345), 0);
}

INSTANTIATE_TEST_SUITE_P(TextAndFramedWrites, WriteRecordsUnitTest, ::testing::Values("1.01", "1.02"));

} // namespace
