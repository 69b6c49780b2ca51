// A batch with a list of units: each listed unit its own values, nothing sent to one not listed.
#include "registry/device_database.h"
#include "settings/credential_vault.h"
#include "settings/manifest.h"
#include "station/provisioning_station.h"
#include "tests/station/station_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/unit_rig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The window's way: the session's settings, each listed unit's row over them.
class StationManifest : public StationTest {
protected:
    StationManifest() {
        CredentialVault vault(dir.path());
        // The first row changes what the second leaves alone: it must not carry over.
        const ManifestRead read = ReadManifest("Номер;SERVER.Port;NET.AutoIP;NET.DevIP\r\n"
                                               "12345;7001;0;10.1.1.5\r\n"
                                               "12347;7003;;\r\n"
                                               "12349;7009;;\r\n",
                                               "units.csv", vault, false);
        EXPECT_TRUE(read.ok()) << read.refusals.join('\n').toStdString();
        manifest = read.manifest;
    }
    // With the list's row each unit's values came from.
    QString rowText(const BatchRow &row) const override {
        return StationTest::rowText(row) + " | " + row.listRow;
    }

    Manifest manifest;
};

TEST_P(StationManifest, EachListedUnitGetsItsOwnRowAndAnUnlistedOneNothing) {
    station.setManifest(manifest);
    station.startBatch();
    const int first = plug(12345);
    const int stranger = plug(12346);
    const int third = plug(12347);
    pass();

    EXPECT_EQ(results(), QStringList({"12345: Записано и проверено | units.csv, строка 2",
                                      "12346: нет в списке партии | ",
                                      "12347: Записано и проверено | units.csv, строка 3"}));
    const UnitSettings &one = driver.unit(first).settings;
    EXPECT_EQ(one.network.value("SERPORT"), "7001");
    EXPECT_EQ(one.network.value("DHCP"), "0");
    EXPECT_EQ(one.network.value("DEVIP"), "10.1.1.5");
    const UnitSettings &three = driver.unit(third).settings;
    EXPECT_EQ(three.network.value("SERPORT"), "7003");
    EXPECT_EQ(three.network.value("DHCP"), "1") << "the first unit's static address stayed with it";
    // Not a byte for the unit the list does not hold, and its bridge never opened.
    EXPECT_TRUE(driver.unit(stranger).requests().isEmpty());
    for (const QByteArray &call : driver.calls())
        EXPECT_FALSE(call.contains("12346")) << call.toStdString();
    EXPECT_EQ(driver.unit(stranger).settings.network.value("SERPORT"), "2224");

    // The database holds each unit's own port, and nothing of the stranger.
    const QByteArray db = readBytes(dir.filePath("fleet.qvx"));
    EXPECT_TRUE(db.contains("12345:\tPASSWORD=Fleet123;")) << db.toStdString();
    EXPECT_TRUE(db.contains("PORT=7001;")) << db.toStdString();
    EXPECT_TRUE(db.contains("PORT=7003;")) << db.toStdString();
    EXPECT_FALSE(db.contains("12346:"));

    // What is left: the unit that never came, "не подключено" in the report with its row.
    ASSERT_EQ(station.batch().listedLeft().size(), 1);
    EXPECT_EQ(station.batch().listedLeft().first().unitNumber, 12349);
    const QList<QByteArray> report = BatchReportCsv(station.batch()).split('\n');
    EXPECT_EQ(report.first(),
              "\xEF\xBB\xBFНомер;Серийный номер;MAC-адрес;Прошивка;Результат;Время;Строка списка\r");
    EXPECT_TRUE(report.value(1).endsWith(";\"units.csv, строка 2\"\r")) << report.value(1).toStdString();
    EXPECT_EQ(report.value(4), "\"12349\";\"\";\"\";\"\";\"не подключено\";\"\";\"units.csv, строка 4\"\r");
}

TEST_P(StationManifest, UnlistedUnitsMayTakeTheSettingsAlone) {
    station.setManifest(manifest, true);
    station.startBatch();
    const QString basePort = record.text(Field::port);
    ASSERT_NE(basePort, "7001");
    const int first = plug(12345);
    const int stranger = plug(12346);
    pass();
    EXPECT_EQ(results(), QStringList({"12345: Записано и проверено | units.csv, строка 2",
                                      "12346: Записано и проверено | "}));
    // The stranger gets the batch's settings, not the row written before it.
    EXPECT_EQ(driver.unit(first).settings.network.value("SERPORT"), "7001");
    EXPECT_EQ(driver.unit(stranger).settings.network.value("SERPORT"), basePort.toLatin1());
    EXPECT_EQ(driver.unit(stranger).settings.network.value("DHCP"), "1");
}

// A batch without a list keeps the report it always had.
TEST(StationManifestReport, ABatchWithoutAListKeepsItsColumns) {
    ProvisioningBatch batch;
    batch.add({7, "7", "m", "1.02", true, "ok", {}, {}});
    EXPECT_EQ(BatchReportCsv(batch).split('\n').first(),
              "\xEF\xBB\xBFНомер;Серийный номер;MAC-адрес;Прошивка;Результат;Время\r");
    EXPECT_EQ(BatchReportCsv(batch).split('\n').size(), 3);
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, StationManifest, ::testing::Values("1.01", "1.02"));

} // namespace
