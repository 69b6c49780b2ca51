#include "config/write_settings.h"
#include "record/operation_steps.h"
#include "registry/device_database.h"
#include "sim/sample_unit.h"
#include "station/batch.h"
#include "station/provisioning_station.h"
#include "tests/station/station_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/unit_rig.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST_P(StationTest, WritesEveryUnitOnceWithItsOwnNumberAndRecordsEach) {
    plug(12345);
    const int faulty = plug(12346);
    driver.unit(faulty).setFault("*", Fault::NoReply);
    EXPECT_FALSE(pass());
    const int third = plug(12347);
    EXPECT_FALSE(pass());

    EXPECT_EQ(results(), QStringList({"12345: Записано и проверено", "12346: Ошибка чтения версии устройства",
                                      "12347: Записано и проверено"}))
        << "the faulty unit fails at its first question; listed units are done in turn";
    EXPECT_EQ(ended, QList<int>({12345, 12346, 12347}));
    EXPECT_EQ(station.batch().summary(), "Записано: 2, ошибок: 1, всего: 3");

    // Each unit holds its own number and MAC address, and only the good ones are in the database.
    EXPECT_EQ(driver.unit(third).settings.serialNumber, "12347");
    const QByteArray db = readBytes(dir.filePath("fleet.qvx"));
    EXPECT_TRUE(db.startsWith("Quorvatex database 1.3\r\n2 records\r\n12345:\tPASSWORD=Fleet123;"));
    EXPECT_TRUE(db.contains("\r\n12347:\tPASSWORD=Fleet123;"));
    EXPECT_FALSE(db.contains("12346:"));
    for (int i = 0; i < driver.deviceCount(); ++i)
        EXPECT_FALSE(driver.isOpen(i));

    // Units that stay attached are left alone.
    driver.unit(0).clearLog();
    EXPECT_FALSE(pass());
    EXPECT_EQ(station.batch().rows().size(), 3);
    EXPECT_TRUE(driver.unit(0).requests().isEmpty());
}

// The key echo exists on the text path only: the framed exchange carries the key in a record.
class TextPathStation : public StationTest {};

// A unit that echoes the key command wrongly: its reply carries the key's raw bytes, which the
// typed hexadecimal text never shows. The report leaves the window, so it holds neither.
TEST_P(TextPathStation, AMisEchoedKeyLeavesNoTraceInTheReport) {
    record.setFlag(Field::WEP, true);
    record.setFlag(Field::bit64, true);
    record.setText(Field::WiFiKey, "4B6579215A"); // "Key!Z"
    const int unit = plug(12345);
    driver.unit(unit).setFault("WKEY", Fault::WrongEcho);
    pass();
    ASSERT_EQ(station.batch().rows().size(), 1);
    const QString result = station.batch().rows()[0].result;
    EXPECT_TRUE(result.startsWith("Ошибка настройки шифрования")) << result.toStdString();
    const QByteArray csv = BatchReportCsv(station.batch());
    for (const QByteArray &secret : {QByteArray("Key!Z"), QByteArray("4B6579215A"), QByteArray("Fleet123")}) {
        EXPECT_FALSE(result.toUtf8().contains(secret)) << result.toStdString();
        EXPECT_FALSE(csv.contains(secret)) << csv.toStdString();
    }
}

// A key whose bytes hold a line end or another control byte, at every position of a 64-bit and a
// 128-bit key: the mis-echo splits the row's text across lines, and none of the key shows.
TEST_P(TextPathStation, AMisEchoedKeyHoldingControlBytesLeavesNoTrace) {
    record.setFlag(Field::WEP, true);
    for (const bool bit64 : {true, false}) {
        record.setFlag(bit64 ? Field::bit64 : Field::bit128, true);
        const int length = bit64 ? 5 : 13;
        for (const char control : {'\x0A', '\x0D', '\x01', '\x1B', '\x7F', ';'}) {
            for (int at = 0; at < length; ++at) {
                QByteArray key(length, 'K');
                key[at] = control;
                SCOPED_TRACE(key.toHex().toStdString());
                record.setText(Field::WiFiKey, QString::fromLatin1(key.toHex()));
                const int unit = plug(12000 + driver.deviceCount());
                driver.unit(unit).setFault("WKEY", Fault::WrongEcho);
                pass();
                driver.setPlugged(unit, false);
                const QString result = station.batch().rows().last().result;
                EXPECT_EQ(result, "Ошибка настройки шифрования: ***");
                const QByteArray csv = BatchReportCsv(station.batch());
                EXPECT_FALSE(csv.contains("KK")) << csv.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TextProtocol, TextPathStation, ::testing::Values("0.99", "1.01"),
                         [](const auto &info) { return "v" + std::string(info.param).erase(1, 1); });

TEST_P(StationTest, AUnitDoneInThisBatchIsWrittenAgainOnlyWhenTheEngineerSaysSo) {
    const int unit = plug(12345);
    pass();
    ASSERT_EQ(station.batch().doneCount(), 1);

    for (Prompts::Answer answer : {Prompts::Answer::No, Prompts::Answer::Yes}) {
        driver.setPlugged(unit, false);
        pass();
        driver.setPlugged(unit, true);
        driver.unit(unit).clearLog();
        prompts.messages.clear();
        prompts.confirm = answer;
        pass();

        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].caption, "Lumivane");
        EXPECT_EQ(prompts.messages[0].text,
                  "Устройство 12345 уже записано в этой партии. Записать его снова?");
        EXPECT_EQ(driver.unit(unit).requests().isEmpty(), answer == Prompts::Answer::No);
        if (answer == Prompts::Answer::No) {
            EXPECT_EQ(status.text(), "Устройство 12345 пропущено") << "the No leaves a word";
        }
    }
    EXPECT_EQ(station.batch().doneCount(), 2);
}

TEST_P(StationTest, AUnitThatFailedIsWrittenAgainWithoutAQuestionWhenPluggedAgain) {
    const int unit = plug(12345);
    driver.unit(unit).setFault("*", Fault::NoReply, 5);
    pass();
    driver.setPlugged(unit, false);
    pass();
    driver.setPlugged(unit, true);
    pass();
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(station.batch().summary(), "Записано: 1, ошибок: 1, всего: 2");
}

TEST_P(StationTest, AUnitUnpluggedDuringItsWriteIsReportedAndTheNextOneIsWritten) {
    const int gone = plug(12345);
    plug(12346);
    // The unit drops off the bus at the first setting the write sends.
    const bool framed = QByteArray(GetParam()) >= "1.02";
    if (framed)
        driver.unit(gone).setFrameFault(128, Fault::Unplugged);
    else
        driver.unit(gone).setFault("DHCP", Fault::Unplugged);
    pass();

    EXPECT_EQ(results(),
              QStringList({"12345: устройство отключено во время записи", "12346: Записано и проверено"}));
    EXPECT_FALSE(driver.isPlugged(gone));
}

TEST_P(StationTest, AUnitTheDatabaseDidNotTakeIsNotCountedDone) {
    // A folder where the database file should be: the unit is written, but cannot be recorded.
    ASSERT_TRUE(QDir(dir.path()).mkdir("fleet.qvx"));
    const int unit = plug(12345);
    pass();

    ASSERT_EQ(station.batch().rows().size(), 1);
    const BatchRow &row = station.batch().rows()[0];
    EXPECT_FALSE(row.ok);
    EXPECT_TRUE(row.result.startsWith("Данные успешно записаны в устройство\n")) << row.result.toStdString();
    EXPECT_TRUE(row.result.contains("fleet.qvx")) << row.result.toStdString();
    EXPECT_EQ(driver.unit(unit).settings.serialNumber, "12345");
    EXPECT_EQ(station.batch().summary(), "Записано: 0, ошибок: 1, всего: 1");
}

TEST_P(StationTest, APassEndsWhereTheStationIsToldToStopAndTheRestWaitForTheNext) {
    plug(12345);
    const int second = plug(12346);
    qsizetype allowed = 1;
    station.setStopBefore([&] { return station.batch().rows().size() >= allowed; });
    pass();
    EXPECT_EQ(results(), QStringList({"12345: Записано и проверено"}));
    EXPECT_TRUE(driver.unit(second).requests().isEmpty()) << "a stopped pass does not touch the next unit";

    allowed = 2;
    pass();
    EXPECT_EQ(results(), QStringList({"12345: Записано и проверено", "12346: Записано и проверено"}));
}

// A field of the batch's settings that is not a number fails every unit with a row that names it;
// the station goes on with the next unit, and the link is closed each time.
TEST_P(StationTest, AFieldThatIsNoNumberFailsEachUnitByNameAndTheStationGoesOn) {
    record.setText(Field::Edit1, "");
    plug(12345);
    plug(12346);
    EXPECT_NO_THROW(pass());

    ASSERT_EQ(results().size(), 2) << results().join(" | ").toStdString();
    for (const BatchRow &row : station.batch().rows()) {
        EXPECT_FALSE(row.ok);
        EXPECT_EQ(row.result, "'' is not a valid integer value\nEdit1") << row.result.toStdString();
    }
    EXPECT_EQ(ended, QList<int>({12345, 12346}));
    for (int i = 0; i < driver.deviceCount(); ++i)
        EXPECT_FALSE(driver.isOpen(i));
    EXPECT_TRUE(status.isRed());

    // Mended, the units are written when they are plugged in again, like any failed unit.
    record.setText(Field::Edit1, "30");
    station.setDescribeError([](const ConversionError &) { return QString("named"); });
    driver.setPlugged(0, false);
    pass();
    driver.setPlugged(0, true);
    pass();
    EXPECT_EQ(results().last(), "12345: Записано и проверено");
}

// A unit that took part of the settings (it was entered in the database with its new password) and
// failed its check says in its row that it is in the database.
TEST_P(StationTest, AUnitThatFailedItsCheckButIsInTheDatabaseSaysSo) {
    const int unit = plug(12345);
    if (QByteArray(GetParam()) >= "1.02")
        driver.unit(unit).setFrameFault(128, Fault::Ignored);
    else
        driver.unit(unit).setFault("FL_SET_RATE", Fault::Ignored);
    pass();

    ASSERT_EQ(station.batch().rows().size(), 1);
    const BatchRow &row = station.batch().rows()[0];
    EXPECT_FALSE(row.ok);
    EXPECT_TRUE(row.result.startsWith("Устройство хранит не то, что записано")) << row.result.toStdString();
    EXPECT_TRUE(row.result.endsWith("\nЗанесено в базу устройств: устройство получило новый пароль"))
        << row.result.toStdString();
    EXPECT_TRUE(readBytes(dir.filePath("fleet.qvx")).contains("12345:\tPASSWORD=Fleet123;"));

    // One that never reached the database does not say so.
    const int other = plug(12346);
    driver.unit(other).setFault("*", Fault::NoReply);
    pass();
    EXPECT_FALSE(station.batch().rows()[1].result.contains(
        "Занесено в базу устройств: устройство получило новый пароль"));
}

// A stop asked during one unit ends that unit only: each unit starts afresh.
TEST_P(StationTest, AStopEndsTheUnitUnderWayOnly) {
    struct Stopper final : OperationSteps {
        int stopAtUnit = 0; // the unit (1-based) whose first step asks to stop
        int units = 0;
        bool stop = false;
        bool sending = false;
        void plan(int) override {}
        bool stepDone() override { return sending || !stop; }
        void committed() override { sending = true; }
        void released() override { sending = false; }
        void begin() override {
            ++units;
            sending = false;
            stop = units == stopAtUnit;
        }
    };
    Stopper steps;
    for (int stopAt = 1; stopAt <= 3; ++stopAt) {
        SCOPED_TRACE(stopAt);
        for (int i = 0; i < driver.deviceCount(); ++i)
            driver.setPlugged(i, false);
        pass();
        station.startBatch();
        steps = Stopper();
        steps.stopAtUnit = stopAt;
        session.steps = &steps;
        plug(20000 + stopAt * 10 + 1);
        plug(20000 + stopAt * 10 + 2);
        plug(20000 + stopAt * 10 + 3);
        pass();
        session.steps = nullptr;

        ASSERT_EQ(station.batch().rows().size(), 3);
        for (int n = 1; n <= 3; ++n) {
            const BatchRow &row = station.batch().rows()[n - 1];
            EXPECT_EQ(row.ok, n != stopAt) << n << ": " << row.result.toStdString();
            if (n == stopAt) {
                EXPECT_EQ(row.result, "Операция отменена");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, StationTest, ::testing::Values("1.01", "1.02"));

} // namespace

namespace {

// The demo and the command line's virtual station feed a batch through one bridge.
TEST(SampleUnitLine, EachUnitOffTheLineHasTheNextNumberAndAFreshConfiguration) {
    VirtualClock clock;
    VirtualD2xx driver{clock};
    VirtualUnit &unit = driver.addDevice("Quorvatex", "90042");
    unit.settings.password = "written!";
    unit.setFault("*", Fault::NoReply);

    EXPECT_EQ(PlugNextSampleUnit(driver), 90043);
    EXPECT_EQ(driver.serial(0), "90043");
    EXPECT_TRUE(driver.isPlugged(0));
    EXPECT_EQ(unit.settings.password, SampleUnit::Password);

    driver.setSerial(0, "99999");
    EXPECT_EQ(PlugNextSampleUnit(driver), 1);
}

} // namespace
