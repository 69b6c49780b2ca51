// The station with a list of units from the command line, on the virtual line.
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The station's output here is text: its lines and its JSON.
struct Outcome {
    int exit = -1;
    QString out;
    QString err;
};

class CliManifest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBytes(file("profile.ini"), "[SERVER]\nIP=10.0.0.1\n");
    }
    Outcome run(const QStringList &args) const {
        const CliResult result = CliTest::run(args);
        return {result.exit, QString::fromUtf8(result.out), result.err};
    }
    // The entry line of a unit in the database.
    QByteArray entry(const QString &database, int unit) const {
        for (const QByteArray &line : readBytes(file(database)).split('\n'))
            if (line.startsWith(QStringLiteral("%1:").arg(unit, 5, 10, QLatin1Char('0')).toLatin1()))
                return line;
        return {};
    }
    QString history(const QString &database) const { return run({"history", "--database", database}).out; }
};

// Three listed units with their own ports, one with a static address; the line plugs 101, 102,
// 103 (not listed) and 104, and the station ends once the last listed unit is done.
TEST_F(CliManifest, EachListedUnitIsWrittenAndProvedWithItsOwnValues) {
    writeBytes(file("units.csv"), "\xEF\xBB\xBFНомер;SERVER.Port;NET.AutoIP;NET.DevIP\r\n"
                                  "101;7001;;\r\n"
                                  "102;7002;0;192.168.1.50\r\n"
                                  "104;7004;;\r\n");
    const Outcome station =
        run({"station", "profile.ini", "--database", "fleet.qvx", "--manifest", "units.csv", "--report",
             "r.csv", "--virtual", "--first-unit", "101", "--count", "10"});
    EXPECT_EQ(station.exit, 1) << station.err.toStdString(); // the unlisted unit is a failed row
    const QStringList lines = station.out.split('\n');
    ASSERT_EQ(lines.size(), 6) << station.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("00101\t") &&
                lines[0].endsWith("\tЗаписано и проверено\tunits.csv, строка 2"));
    EXPECT_TRUE(lines[1].endsWith("\tЗаписано и проверено\tunits.csv, строка 3")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("00103\t") && lines[2].endsWith("\t-\tнет в списке партии"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("\tЗаписано и проверено\tunits.csv, строка 4")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "Записано: 3, ошибок: 1, всего: 4");

    // The database holds each unit's own port over the profile's common address.
    for (const auto &[unit, port] : {std::pair{101, "7001"}, {102, "7002"}, {104, "7004"}}) {
        const QByteArray line = entry("fleet.qvx", unit);
        EXPECT_TRUE(line.contains(QByteArray("\tPORT=") + port + ";")) << unit << ": " << line.toStdString();
        EXPECT_TRUE(line.contains("\tIP=10.0.0.1;")) << line.toStdString();
    }
    EXPECT_TRUE(entry("fleet.qvx", 103).isEmpty());
    // Nothing was sent to 103: no read, no write, only its refusal.
    EXPECT_EQ(station.err.count("FL_READ_VERSION"), 3) << station.err.toStdString();

    // The history: the read-back proved each listed unit, and names the row it got.
    const QString told = history("fleet.qvx");
    EXPECT_EQ(told.count("\tverify\tуспешно\tЗаписано и проверено; Список партии: units.csv, строка "), 3)
        << told.toStdString();
    EXPECT_TRUE(told.contains("00102\t00102\t1.02\tverify\tуспешно\tЗаписано и проверено; Список партии: "
                              "units.csv, строка 3"));
    EXPECT_TRUE(told.contains("\tstation\tошибка\tнет в списке партии\t")) << told.toStdString();

    const QList<QByteArray> report = readBytes(file("r.csv")).split('\n');
    ASSERT_EQ(report.size(), 6);
    EXPECT_TRUE(report[0].endsWith(";Время;Строка списка\r"));
    EXPECT_TRUE(report[2].endsWith(";\"units.csv, строка 3\"\r")) << report[2].toStdString();
    EXPECT_TRUE(report[3].startsWith("\"103\";\"103\";")) << report[3].toStdString();
}

// A listed unit that never comes stays "не подключено" at the end, and the batch is not whole.
TEST_F(CliManifest, AListedUnitThatNeverCameStaysNotConnected) {
    writeBytes(file("units.csv"), "unit,SERVER.Port\n101,7001\n150,7050\n");
    const Outcome station =
        run({"station", "profile.ini", "--database", "fleet.qvx", "--manifest", "units.csv", "--report",
             "r.csv", "--virtual", "--first-unit", "101", "--count", "2", "--unlisted=profile", "--json"});
    EXPECT_EQ(station.exit, 1) << station.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(station.out.toUtf8()).object();
    EXPECT_EQ(json.value("notConnected").toArray(), QJsonArray({"00150"}));
    EXPECT_EQ(json.value("done").toInt(), 2);
    EXPECT_TRUE(station.err.contains("Не подключены устройства из списка: 00150"));
    const QList<QByteArray> report = readBytes(file("r.csv")).split('\n');
    ASSERT_EQ(report.size(), 5);
    EXPECT_EQ(report[3], "\"150\";\"\";\"\";\"\";\"не подключено\";\"\";\"units.csv, строка 3\"\r");
    // --unlisted=profile: 102 took the profile alone.
    EXPECT_TRUE(entry("fleet.qvx", 102).contains("\tPORT=2224;")) << entry("fleet.qvx", 102).toStdString();
    EXPECT_TRUE(entry("fleet.qvx", 101).contains("\tPORT=7001;"));
}

// A bad list is refused, naming the row and the column, before the database or any unit.
TEST_F(CliManifest, ABadListIsRefusedBeforeAnyUnit) {
    writeBytes(file("units.csv"), "Номер;SERVER.Port;NET.WiFiNam\n101;7001;x\n");
    const Outcome station = run({"station", "profile.ini", "--database", "fleet.qvx", "--manifest",
                                 "units.csv", "--virtual", "--first-unit", "101", "--count", "1"});
    EXPECT_EQ(station.exit, 2);
    EXPECT_EQ(station.err,
              "units.csv: строка 1, столбец 3 (NET.WiFiNam): WiFiNam: нет такого ключа; может быть, "
              "WiFiName?\n");
    EXPECT_TRUE(station.out.isEmpty());
    EXPECT_FALSE(QFile::exists(file("fleet.qvx")));

    // The options: --unlisted only with a list, and only "profile".
    EXPECT_EQ(run({"station", "profile.ini", "--database", "f.qvx", "--unlisted=profile"}).exit, 2);
    EXPECT_EQ(
        run({"station", "profile.ini", "--database", "f.qvx", "--manifest", "units.csv", "--unlisted=all"})
            .exit,
        2);
    EXPECT_EQ(run({"write", "profile.ini", "--manifest", "units.csv", "--virtual"}).exit, 2);
    const Outcome missing =
        run({"station", "profile.ini", "--database", "f.qvx", "--manifest", "nowhere.csv", "--virtual"});
    EXPECT_EQ(missing.exit, 2);
    EXPECT_TRUE(missing.err.startsWith("Не удалось открыть список устройств nowhere.csv"))
        << missing.err.toStdString();
}

} // namespace
