/*
 * Runs a settings write against the virtual unit and checks what the device database makes of it.
 * WriteSettings gets the database's callback, and the tests then compare the files on disk or the
 * status note with what the record held. Each test runs once per firmware string listed at the
 * end.
 */
#include "config/write_settings.h"
#include "registry/device_database.h"
#include "tests/support/file_bytes.h"
#include "tests/support/unit_rig.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A write to the virtual unit, with the device database connected as the window connects it.
class WriteRecordsUnitTest : public ::testing::TestWithParam<const char *>, public UnitRig {
protected:
    WriteRecordsUnitTest() {
        useFirmware(GetParam());
        // The ";" is also the field separator in the database file, so the expected lines show it
        // stored unescaped.
        record.setText(Field::edPassword, "Pw;x-_42");
        record.setText(Field::ip, "10.0.0.1");
        record.setText(Field::port, "2300");
        record.setText(Field::Edit1, "15");
        record.showUnitNumber(12345);
        record.ShowDeviceMac(12345);
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // Built from members of the UnitRig base, which exist before it and outlive it.
    DeviceDatabase database{record, status, prompts};
};

TEST_P(WriteRecordsUnitTest, AWrittenUnitIsInTheDatabaseAndItsCompanion) {
    // Given without an extension: the files checked below are fleet.qvx and fleet-srv.qvx.
    prompts.openAnswers = {path("fleet")};
    database.OpenClick();
    ASSERT_EQ(status.text(), "Создан новый файл");

    ASSERT_TRUE(WriteSettings(session, database.recordUnitCallback()).written());
    EXPECT_FALSE(status.isRed());
    EXPECT_EQ(status.note(), "");
    EXPECT_EQ(
        readBytes(path("fleet.qvx")),
        QByteArray("Quorvatex database 1.3\r\n1 records\r\n"
                   "12345:\tPASSWORD=Pw;x-_42;\tTELNUM=;\tPIN=;\tPERIODWR=15;\tPERIODSEND=120;\tAPNAPN=;"
                   "\tAPNUSR=;\tAPNPWD=;\tIP=10.0.0.1;\tPORT=2300;\tUSSD=\r\n"));
    // The companion carries the same unit number but only its password.
    EXPECT_EQ(readBytes(path("fleet-srv.qvx")),
              QByteArray("Quorvatex database 1.3\r\n1 records\r\n12345:\tPASSWORD=Pw;x-_42;\r\n"));
    EXPECT_FALSE(driver.isOpen(0));
}

// The write still succeeds, and the engineer sees that the unit did not reach the database.
TEST_P(WriteRecordsUnitTest, ADatabaseThatCannotBeSavedStaysVisibleAfterTheWrite) {
    // Nothing creates the "missing" directory, so the save has nowhere to go.
    prompts.saveAnswers = {path("missing/fleet.qvx")};
    ASSERT_TRUE(WriteSettings(session, database.recordUnitCallback()).written());
    EXPECT_EQ(prompts.saveDialogs.size(), 1u); // no database chosen: asked for one
    EXPECT_TRUE(status.note().contains("Ошибка сохранения файла"));
    EXPECT_EQ(database.deviceRegister().FindEntry(12345), 0);
}

// Both firmwares must give identical database bytes.
INSTANTIATE_TEST_SUITE_P(TextAndFramedWrites, WriteRecordsUnitTest, ::testing::Values("1.01", "1.02"));

} // namespace
