/*
 * Runs the command-line program as a separate process against simulated units and checks its exit
 * code, both output streams and the files it leaves. Many tests first read a virtual unit into a
 * settings file and hand that file to later commands; these first steps are ASSERTs, since nothing
 * after them means much without the file. Within a test only files carry state from one run to the
 * next: the settings, the database with its companion and history, and the report. Exit 0 means
 * done, 1 a batch with failed units, 2 a refused command or settings, 3 no matching unit.
 */
#include "config/validation.h"
#include "config/write_settings.h"
#include "sim/sample_unit.h"
#include "tests/cli/console_stop.h"
#include "tests/support/cli_process.h"
#include "tests/support/file_bytes.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <string>

namespace {

inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

using Result = CliResult;

class Cli : public CliTest {};

// The parameter is the firmware version the simulated unit reports. Inheriting both Cli and the
// parameter interface lets a TEST_P use the file and process helpers together with GetParam().
class CliOnEveryFirmware : public Cli, public ::testing::WithParamInterface<const char *> {
protected:
    // Has to be appended to each command of a test, because each run is a new process that
    // remembers nothing of the last one. Without --firmware the virtual unit reports 1.02, as the
    // station's report further down shows.
    QStringList virtualUnit() const { return {"--virtual", "--firmware", GetParam()}; }
};

TEST_P(CliOnEveryFirmware, RoundTripThroughAFileLeavesTheUnitAsItWas) {
    const Result read = run(QStringList{"read", "-o", file("unit.ini")} + virtualUnit());
    ASSERT_EQ(read.exit, 0) << read.err.toStdString();
    // With -o the settings go to the file alone, so standard output has to stay empty.
    EXPECT_TRUE(read.out.isEmpty());
    const QByteArray ini = readBytes(file("unit.ini"));
    for (const char *line : {"[SERVER]", "IP=203.0.113.25", "[NET]", "WiFiName=depot-wifi", "[POINTS]"})
        EXPECT_TRUE(ini.contains(line)) << line;

    // The write reads the unit back and compares: what it holds afterwards is what was read.
    const Result write = run(QStringList{"write", file("unit.ini"), "--json"} + virtualUnit());
    EXPECT_EQ(write.exit, 0) << write.err.toStdString();
    // The success text goes to standard error even with --json, which leaves standard output as
    // one JSON document that can be parsed whole.
    EXPECT_TRUE(write.err.contains("Данные успешно записаны в устройство"));
    const QJsonObject result = json(write);
    EXPECT_TRUE(result["ok"].toBool());
    EXPECT_TRUE(result["verified"].toBool());
    EXPECT_TRUE(result["differing"].toArray().isEmpty());
    EXPECT_EQ(result["unit"].toInt(), 90042);
    EXPECT_EQ(result["firmware"].toString(), QString(GetParam()));
}

TEST_P(CliOnEveryFirmware, SecretsAreNeitherPrintedNorFiledInTheClear) {
    const QStringList secrets = {SampleUnit::Password, SampleUnit::NetworkKey};
    const Result ini = run(QStringList{"read"} + virtualUnit());
    const Result readJson = run(QStringList{"read", "--json"} + virtualUnit());
    // The output of a plain read, with its secrets withheld, becomes the input of the write. The
    // write must still succeed from it on each firmware and must not name the secrets in its own
    // messages.
    writeBytes(file("unit.ini"), ini.out);
    const Result write = run(QStringList{"write", file("unit.ini")} + virtualUnit());
    ASSERT_EQ(ini.exit, 0);
    ASSERT_EQ(write.exit, 0) << write.err.toStdString();
    // Standard output is kept as bytes and standard error as text, hence the conversion to UTF-8
    // for the first check only.
    for (const Result *result : {&ini, &readJson, &write}) {
        for (const QString &secret : secrets) {
            EXPECT_FALSE(result->out.contains(secret.toUtf8())) << secret.toStdString();
            EXPECT_FALSE(result->err.contains(secret)) << secret.toStdString();
        }
    }
    const QJsonObject hidden = json(readJson)["settings"].toObject();
    // isNull() is false for an absent key, so the JSON must hold the key with an explicit null: a
    // reader of it can tell a withheld secret from a setting that does not exist.
    EXPECT_TRUE(hidden["SERVER"].toObject()["ServPassDef"].isNull());
    EXPECT_TRUE(hidden["NET"].toObject()["WiFiKey"].isNull());

    // The counterpart of the checks above: the unit does hold both secrets, so their absence there
    // comes from masking and not from empty fields.
    const Result shown = run(QStringList{"read", "--json", "--show-secrets"} + virtualUnit());
    const QJsonObject settings = json(shown)["settings"].toObject();
    EXPECT_EQ(settings["SERVER"].toObject()["ServPassDef"].toString(), SampleUnit::Password);
    EXPECT_EQ(settings["NET"].toObject()["WiFiKey"].toString(), SampleUnit::NetworkKey);
}

// A batch with a unit that does not answer and one pulled out during its write: each is reported,
// the station goes on, and only the good unit reaches the database.
TEST_P(CliOnEveryFirmware, StationReportsFailedUnitsAndGoesOn) {
    ASSERT_EQ(run(QStringList{"read", "-o", file("profile.ini")} + virtualUnit()).exit, 0);
    // The numbers after --fail-unit and --unplug-unit are places on the line, counted from 1, not
    // unit numbers. The line starts at 90042, so 2 means 90043 and 3 means 90044.
    const Result station =
        run(QStringList{"station", file("profile.ini"), "--database", file("fleet.qvx"), "--report",
                        file("r.csv"), "--count", "3", "--fail-unit", "2", "--unplug-unit", "3"} +
            virtualUnit());
    // The batch ran to its end, but failed units in it make the exit code 1; 2 is kept for
    // commands refused before they start.
    EXPECT_EQ(station.exit, 1) << station.err.toStdString();
    const QString v = GetParam();
    // The whole output is compared, so an extra line would fail too. 90043 shows "-" because its
    // version was never read, while 90044 keeps its version: it was identified before the write in
    // which it went away. The last byte of the MAC address counts up with the unit, 2B, 2C, 2D.
    EXPECT_EQ(QString::fromUtf8(station.out),
              "90042\t00 50 25 00 00 2B\t" + v +
                  "\tЗаписано и проверено\n"
                  "90043\t00 50 25 00 00 2C\t-\tОшибка чтения версии устройства\n"
                  "90044\t00 50 25 00 00 2D\t" +
                  v +
                  "\tустройство отключено во время записи\n"
                  "Записано: 1, ошибок: 2, всего: 3\n");
    const QList<QByteArray> report = readBytes(file("r.csv")).split('\n');
    ASSERT_EQ(report.size(), 5); // header, three rows, the empty rest after the last line end
    // The firmware cell is empty here where the terminal shows "-". The station sets the version
    // to 0 before it reads a unit and fills the row's firmware only when the version is no longer
    // 0.
    EXPECT_TRUE(report[2].startsWith(
        QString("\"90043\";\"90043\";\"00 50 25 00 00 2C\";\"\";\"Ошибка чтения версии устройства\";")
            .toUtf8()));
    const QByteArray db = readBytes(file("fleet.qvx"));
    // The record count proves that neither failed unit was entered, the one pulled out during its
    // write included.
    EXPECT_TRUE(db.startsWith("Quorvatex database 1.3\r\n1 records\r\n90042:")) << db.left(60).toStdString();
}

// Test names may hold only letters, digits and underscores, so the dot at index 1 is removed:
// "1.01" gives v101 and "0.99" gives v099.
INSTANTIATE_TEST_SUITE_P(Firmware, CliOnEveryFirmware, ::testing::Values("0.99", "1.01", "1.02"),
                         [](const auto &info) { return "v" + std::string(info.param).erase(1, 1); });

// Two programs joined by a real pipe, with "-" as the settings file. The reader's settings go
// straight to the writer, so the test itself sees only their exit codes and the writer's messages.
TEST_F(Cli, ReadPipedIntoWriteWorksEndToEnd) {
    QProcess reader;
    QProcess writer;
    prepare(reader, {"--virtual", "read"});
    prepare(writer, {"--virtual", "write", "-", "--database", file("fleet.qvx")});
    // Has to come before either process starts, since QProcess sets up its channels at the start.
    reader.setStandardOutputProcess(&writer);
    // The reader first: on Windows a program started meanwhile inherits every inheritable handle,
    // and a writer started first would hold the pipe's writing end itself and never see its end.
    reader.start();
    writer.start();
    const Result read = finish(reader);
    const Result write = finish(writer);

    EXPECT_EQ(read.exit, 0) << read.err.toStdString();
    EXPECT_EQ(write.exit, 0) << write.err.toStdString();
    EXPECT_TRUE(write.err.endsWith("Данные успешно записаны в устройство\n")) << write.err.toStdString();
    // The unit went into the database and its companion.
    EXPECT_TRUE(readBytes(file("fleet.qvx")).startsWith("Quorvatex database 1.3"));
    // The companion's name is the database's with -srv before the extension.
    EXPECT_FALSE(readBytes(file("fleet-srv.qvx")).isEmpty());
}

TEST_F(Cli, ASettingsFileTheWriteRefusesExitsTwoWithTheRefusal) {
    struct Case {
        const char *name;
        QByteArray ini;
        QString text;
    };
    // Each text has one fault and is valid otherwise, so the expected message can only come from
    // the check meant. In the last one the password and the address pass, and in "5x" the x is the
    // second character, which gives position 2 counted from 1.
    const Case cases[] = {
        {"short password", "[SERVER]\nServPassDef=abc\nIP=10.0.0.1\n", "Пароль должем иметь 8 символов"},
        {"no server address", "[SERVER]\nServPassDef=ABCD1234\nIP=10.0.0\n", "Неверный IP адрес сервера"},
        {"period no number", "[SERVER]\nServPassDef=ABCD1234\nIP=10.0.0.1\n[DEVICE]\nPeriodDef=5x\n",
         "PeriodDef (Настройки устройства: Период (интервал) записи точек): недопустимый символ «x» в "
         "позиции 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file("bad.ini"), c.ini);
        const Result result = run({"write", file("bad.ini"), "--virtual"});
        EXPECT_EQ(result.exit, 2);
        EXPECT_TRUE(result.err.contains(c.text)) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("Данные успешно записаны в устройство"));
    }
    // A file that is not there ends with the same exit code as one whose contents are refused.
    const Result missing = run({"write", file("missing.ini"), "--virtual"});
    EXPECT_EQ(missing.exit, 2);
}

TEST_F(Cli, NoSuchUnitExitsThree) {
    // The only virtual unit is 90042, with that serial number too, so neither choice matches it.
    for (const QStringList &select : {QStringList{"--unit", "12"}, QStringList{"--serial", "77"}}) {
        const Result read = run(QStringList{"read", "--virtual", "--json"} + select);
        EXPECT_EQ(read.exit, 3);
        // A failed run still prints its JSON to standard output, and the exit code is repeated
        // inside it for callers that see only the text.
        const QJsonObject error = json(read);
        EXPECT_FALSE(error["ok"].toBool());
        EXPECT_EQ(error["exit"].toInt(), 3);
        EXPECT_FALSE(error["error"].toString().isEmpty());
    }
    // The same option finds the unit when the number fits, so the 3 above comes from the missing
    // match and not from --unit being refused.
    EXPECT_EQ(run({"read", "--virtual", "--unit", "90042"}).exit, 0);
}

TEST_F(Cli, ListShowsTheUnitAsDetectionSeesIt) {
    const Result text = run({"list", "--virtual"});
    EXPECT_EQ(text.exit, 0);
    // The tab-separated fields are the index, the description, the serial number, the kind of
    // device, the unit number and the MAC address. The serial number and the unit number look
    // alike here but are separate values: the JSON below gives the first as text and the second as
    // a number.
    EXPECT_EQ(text.out, QString("0\tQuorvatex\t90042\tприбор\t90042\t00 50 25 00 00 2B\n").toUtf8());

    const QJsonArray devices = json(run({"list", "--virtual", "--json"}))["devices"].toArray();
    ASSERT_EQ(devices.size(), 1);
    const QJsonObject unit = devices[0].toObject();
    EXPECT_EQ(unit["index"].toInt(), 0);
    EXPECT_EQ(unit["serial"].toString(), "90042");
    EXPECT_TRUE(unit["unit"].toBool());
    EXPECT_EQ(unit["number"].toInt(), 90042);
    EXPECT_EQ(unit["mac"].toString(), "00 50 25 00 00 2B");
}

TEST_F(Cli, DebugLogIsCopiedAndClearedOnlyWhenConfirmed) {
    const Result dump = run({"dump-log", "--virtual"});
    EXPECT_EQ(dump.exit, 0) << dump.err.toStdString();
    EXPECT_TRUE(dump.out.startsWith("00:00:01 boot WIFI\r\n"));
    const Result toFile = run({"dump-log", "--virtual", "-o", file("log.bin"), "--json"});
    EXPECT_EQ(toFile.exit, 0);
    // Both runs start from the same simulated log, so the file must equal what the first run
    // printed, byte for byte, CR LF line ends included.
    EXPECT_EQ(readBytes(file("log.bin")), dump.out);
    EXPECT_EQ(json(toFile)["bytes"].toInt(), dump.out.size());

    // Standard input is no terminal here: without --yes nothing is asked and nothing cleared.
    const Result unconfirmed = run({"clear-log", "--virtual"});
    EXPECT_EQ(unconfirmed.exit, 2);
    const Result cleared = run({"clear-log", "--virtual", "--yes"});
    EXPECT_EQ(cleared.exit, 0);
    EXPECT_TRUE(cleared.err.contains("Отладочный журнал стерт"));
}

TEST_F(Cli, UsageMistakesExitTwoAndHelpIsThere) {
    struct Case {
        QStringList args;
        int exit;
    };
    // Cases that end with 2 stand beside near neighbours that end with 0: "help history" works and
    // "help frobnicate" does not, so the name given to help is checked as well. Several cases
    // leave out one required part, such as write without its settings file or export-db without
    // one of its two files.
    const Case cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"write", "--virtual"}, 2},
        {{"read", "--first-unit", "5", "--virtual"}, 2},
        {{"history", "--database", "x.qvx", "--since", "yesterday"}, 2},
        {{"export-db", "--database", "x.qvx"}, 2},
        {{"export-db", "-o", "x.qvx"}, 2},
        {{"import-db", "--database", "postgresql://depot@db/fleet"}, 2},
        {{"import-db", "a.qvx", "--database", "b.qvx"}, 2},
        {{"help", "history"}, 0},
        {{"read", "--unit", "123456", "--virtual"}, 2},
        {{"read", "--firmware", "2.00", "--virtual"}, 2},
        {{"help"}, 0},
        {{"help", "write"}, 0},
        {{"write", "--help"}, 0},
        {{"help", "frobnicate"}, 2},
        {{"doctor", "--virtual"}, 2},
        {{"doctor", "--unit", "12345"}, 2},
        {{"doctor", "--help"}, 0},
    };
    for (const Case &c : cases) {
        // The check below is one line for the whole table, so the trace is what tells which
        // arguments failed.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args).exit, c.exit);
    }
    EXPECT_TRUE(run({"write", "--help"}).out.contains("--database"));
    // Built from the program's own version constants, so a new release needs no change here.
    const QString version = QString("lumivane-cli %1.%2.%3\n")
                                .arg(lumivane::VersionMajor)
                                .arg(lumivane::VersionMinor)
                                .arg(lumivane::VersionRelease);
    EXPECT_EQ(QString::fromUtf8(run({"--version"}).out), version);
}

TEST_F(Cli, StationWritesEveryVirtualUnitOffTheLineAndRecordsEach) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    const Result station = run({"station", file("profile.ini"), "--database", file("fleet.qvx"), "--report",
                                file("r.csv"), "--count", "2", "--virtual", "--json"});
    EXPECT_EQ(station.exit, 0) << station.err.toStdString();
    const QJsonObject result = json(station);
    EXPECT_EQ(result["summary"].toString(), "Записано: 2, ошибок: 0, всего: 2");
    const QJsonArray units = result["units"].toArray();
    ASSERT_EQ(units.size(), 2);
    EXPECT_EQ(units[0].toObject()["unit"].toInt(), 90042);
    EXPECT_EQ(units[1].toObject()["unit"].toInt(), 90043);
    EXPECT_EQ(units[1].toObject()["mac"].toString(), "00 50 25 00 00 2C");

    const QList<QByteArray> report = readBytes(file("r.csv")).split('\n');
    // Three line ends, after the header and the two rows, split the file into four pieces, the
    // last one empty.
    ASSERT_EQ(report.size(), 4);
    // The captions stand without quotes, unlike the cells of the rows. toUtf8() binds before the
    // +, so the byte order mark is joined on as raw bytes, and the \r stays because the split was
    // made at \n only.
    EXPECT_EQ(report[0],
              "\xEF\xBB\xBF" + QString("Номер;Серийный номер;MAC-адрес;Прошивка;Результат;Время\r").toUtf8());
    // Only the start of the row is compared: the time in the last column differs from run to run.
    EXPECT_TRUE(report[1].startsWith(
        QString("\"90042\";\"90042\";\"00 50 25 00 00 2B\";\"1.02\";\"Записано и проверено\";").toUtf8()));
    EXPECT_TRUE(report[2].startsWith(
        QString("\"90043\";\"90043\";\"00 50 25 00 00 2C\";\"1.02\";\"Записано и проверено\";").toUtf8()));
    // Each unit in the database and its companion, under its own number.
    const QByteArray db = readBytes(file("fleet.qvx"));
    // One record per unit, in the order of the line, which here is also the order of their
    // numbers.
    EXPECT_TRUE(db.startsWith("Quorvatex database 1.3\r\n2 records\r\n90042:")) << db.left(60).toStdString();
    EXPECT_TRUE(db.contains("\r\n90043:"));
    EXPECT_TRUE(readBytes(file("fleet-srv.qvx")).contains("90043"));
    // The profile's credentials stay off the terminal.
    EXPECT_FALSE(station.err.contains(SampleUnit::Password));
    EXPECT_FALSE(station.out.contains(SampleUnit::Password));
}

TEST_F(Cli, StationUsageMistakesExitTwoBeforeAnyUnitIsWritten) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    const QString profile = file("profile.ini");
    const QString db = file("fleet.qvx");
    // Each case leaves out or spoils one thing. The last three parse well and fail on the disk:
    // the settings file is missing, or the folder for the database or the report does not exist.
    const QStringList cases[] = {
        {"station", "--database", db},
        {"station", profile},
        {"station", profile, "--database", db, "--count", "0"},
        {"station", profile, "--database", db, "--unit", "90042"},
        {"station", profile, "--database", db, "--report"},
        {"station", file("missing.ini"), "--database", db},
        {"station", profile, "--database", file("no/such/folder/fleet.qvx")},
        {"station", profile, "--database", db, "--report", file("no/such/folder/r.csv")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // The count bounds a run that is wrongly accepted, which would otherwise go on plugging in
        // units. What is appended also matters to the cases: after the bare --report the next word
        // is --virtual, which must not pass for a file name.
        const Result result = run(args + QStringList{"--virtual", "--count", "1"});
        EXPECT_EQ(result.exit, 2) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("Данные успешно записаны в устройство"));
    }
    // The failures to try and the line's numbers are for the virtual line only: never a real unit.
    EXPECT_EQ(run({"station", profile, "--database", db, "--fail-unit", "1"}).exit, 2);
    EXPECT_EQ(run({"station", profile, "--database", db, "--first-unit", "7"}).exit, 2);
    // Just outside the accepted numbers on both sides, and one text that is no number; 100000 has
    // one digit more than a unit number may have.
    for (const char *first : {"0", "100000", "x"})
        EXPECT_EQ(run({"station", profile, "--database", db, "--first-unit", first, "--virtual"}).exit, 2)
            << first;
    // Checked once at the end for all the runs above: had one of them got as far as making the
    // database, the file would be here.
    EXPECT_FALSE(QFile::exists(db));
}

// A companion is no database: every command that takes --database refuses one by the database it
// stands beside, and neither it nor that database is made or changed.
TEST_F(Cli, ACompanionIsRefusedAsTheDatabaseByEveryCommand) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    const QString companion = file("fleet-srv.qvx");
    // The last case names the companion without its extension and has to be refused just like the
    // full name.
    const QStringList cases[] = {
        {"write", file("profile.ini"), "--database", companion, "--virtual"},
        {"station", file("profile.ini"), "--database", companion, "--virtual", "--count", "1"},
        {"history", "--database", companion},
        {"export-db", "--database", companion, "-o", file("out.qvx")},
        {"export-db", "--database", file("fleet-srv"), "-o", file("out.qvx")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result result = run(args);
        EXPECT_EQ(result.exit, 2) << result.err.toStdString();
        // The message names fleet.qvx, which the program must work out from the companion's name,
        // since no such file exists in this test.
        EXPECT_TRUE(
            result.err.contains("файл -srv базы устройств " + file("fleet.qvx") + ", а не база устройств"))
            << result.err.toStdString();
    }
    // Covers what a wrongly accepted name could have made: the database, the companion itself, a
    // companion of the companion, and the export's output.
    for (const char *name : {"fleet.qvx", "fleet-srv.qvx", "fleet-srv-srv.qvx", "out.qvx"})
        EXPECT_FALSE(QFile::exists(file(name))) << name;
}

// A file the command would write that is also one it reads or writes for another purpose (under
// another name too: a companion, a path spelt another way) is refused before any unit is touched, and so is a
// file that cannot be written; nothing is changed.
TEST_F(Cli, AFileNamedTwiceOrNotWritableIsRefusedBeforeAnyUnit) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    const QString profile = file("profile.ini"), db = file("fleet.qvx");
    // A database already holding a record, so that a run that rewrites the file or adds to it
    // shows up in the byte comparison below.
    const QByteArray fleet = "Quorvatex database 1.3\r\n1 records\r\n00007:\tPASSWORD=sevenpwd;\r\n";
    writeBytes(db, fleet);
    const QByteArray profileBytes = readBytes(profile);
    // A folder under a file's name cannot be opened for writing, whatever rights the account
    // running the test has.
    ASSERT_TRUE(QDir(home_.path()).mkdir("folder.csv"));
    // The third case gives the companion as the report, a file the command would write without its
    // being named. In the fourth, "./fleet" and fleet.qvx are one file spelt two ways, by a dot
    // segment and a left-out extension, so the paths have to be resolved before they are compared.
    const struct {
        QStringList args;
        const char *says;
    } cases[] = {
        {{"station", profile, "--database", db, "--report", db},
         "Один и тот же файл - база устройств и отчёт"},
        {{"station", profile, "--database", db, "--report", profile},
         "Один и тот же файл - файл настроек и отчёт"},
        {{"station", profile, "--database", db, "--report", file("fleet-srv.qvx")},
         "Один и тот же файл - файл -srv базы устройств и отчёт"},
        {{"station", profile, "--database", file("./fleet"), "--report", db}, "Один и тот же файл"},
        {{"station", profile, "--database", db, "--report", file("folder.csv")}, "Отчёт не записать: "},
        {{"write", profile, "--database", file("folder.csv")}, "Базу устройств не записать: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QStringList more =
            c.args[0] == "station" ? QStringList{"--virtual", "--count", "1"} : QStringList{"--virtual"};
        const Result result = run(c.args + more);
        EXPECT_EQ(result.exit, 2) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains("Данные успешно записаны в устройство"));
        // Compared after each case and not once at the end, so that the trace names the command
        // that changed a file.
        EXPECT_EQ(readBytes(db), fleet);
        EXPECT_EQ(readBytes(profile), profileBytes);
    }
}

// Texts from outside reach the terminal with their control characters escaped: an escape sequence
// cannot clear the screen or retitle the terminal, a carriage return cannot overwrite a line.
TEST_F(Cli, ControlCharactersNeverReachTheTerminal) {
    // Holds a sequence that sets the window title, ended by the bell character, then one that
    // clears the screen, then a carriage return before "OK". No unit has this serial number, so
    // the error has to quote it.
    const QString serial = QStringLiteral("\x1b]0;pwned\x07\x1b[2J\rOK");
    const Result bySerial = run({"read", "--virtual", "--serial", serial});
    EXPECT_NE(bySerial.exit, 0);
    EXPECT_FALSE(bySerial.err.contains(QChar(0x1b))) << bySerial.err.toStdString();
    EXPECT_FALSE(bySerial.err.contains(QChar(0x07)));
    EXPECT_FALSE(bySerial.err.contains(u'\r'));
    // Each control character becomes \x and two upper-case hexadecimal digits, 0x0D giving \x0D,
    // and the printable text between them stays readable.
    EXPECT_TRUE(bySerial.err.contains(QStringLiteral("\\x1B]0;pwned\\x07\\x1B[2J\\x0DOK")))
        << bySerial.err.toStdString();

    // The file is never created, so the name needs no support from the file system: the message
    // about a file that cannot be read is what is looked at.
    const QString settings = file(QStringLiteral("a\x1b[2Jb\nc.ini"));
    const Result byName = run({"write", settings, "--virtual"});
    EXPECT_EQ(byName.exit, 2);
    EXPECT_FALSE(byName.err.contains(QChar(0x1b))) << byName.err.toStdString();
}

// A profile whose texts would end their commands early, or carry control characters, is refused
// by the field's caption before any unit is touched, on every firmware.
TEST_P(CliOnEveryFirmware, AProfileWithCommandEndsOrControlCharactersIsRefusedByName) {
    const Result read = run(QStringList{"read"} + virtualUnit());
    ASSERT_EQ(read.exit, 0);
    // Both passwords are eight characters long, as the length check wants, so only the character
    // inside can be the reason for the refusal. The port's value is written as two literals
    // because a \x escape takes in all the hexadecimal digits after it: "\x7f4" would be a single
    // character.
    const struct {
        QByteArray key, value;
        const char *caption;
    } cases[] = {
        {"WiFiName", "x$GSM_SET_PASSWORD,Attackr1$", "Имя сети (SSID)"},
        {"WiFiName", "x\x1b[2J", "Имя сети (SSID)"},
        {"ServPassDef", "Pass$wd1", "Пароль"},
        {"ServPassDef", "Pass\twd1", "Пароль"},
        {"IP", "10.0.0.1$", "IP"},
        {"Port",
         "22\x7f"
         "4",
         "Порт"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + "=" + c.value.toStdString());
        QByteArray ini;
        // Starts from the unit's own valid settings and replaces the one line under test. The "="
        // is part of the match, so a longer key that begins with the same letters is left alone.
        for (const QByteArray &line : read.out.split('\n'))
            ini += (line.startsWith(c.key + "=") ? c.key + "=" + c.value : line) + '\n';
        writeBytes(file("hostile.ini"), ini);
        const Result write = run(QStringList{"write", file("hostile.ini"), "--json"} + virtualUnit());
        EXPECT_EQ(write.exit, 2) << write.err.toStdString();
        // Refused as the profile is read, or by the write's own check: either way by the field's name.
        const QString error = json(write)["error"].toString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.caption))) << error.toStdString();
        // The name alone could come from another check of the same field; this word shows that the
        // character was the reason.
        EXPECT_TRUE(error.contains(QStringLiteral("символ"))) << error.toStdString();
    }
}

// Without a count the virtual line plugs a unit every second until Ctrl+C; the stop is clean.
TEST_F(Cli, StationStopsOnCtrlCWithItsReportWritten) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    QProcess process;
    prepare(process, {"station", file("profile.ini"), "--database", file("fleet.qvx"), "--report",
                      file("r.csv"), "--virtual"});
    process.start();
    ASSERT_TRUE(process.waitForStarted());
    // The key press is passed in as a callback, so the helper chooses the moment to send it.
    const Result stopped = stopStationAfterFirstLine(process, [&] { PressCtrlC(process); });
    ASSERT_TRUE(stopped.out.startsWith("90042\t")) << stopped.out.toStdString();

    // A process killed by the signal would count as crashed: a normal exit shows that the program
    // caught the stop and ended by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(stopped.exit, 0) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.err.endsWith("Станция остановлена\n")) << stopped.err.toStdString();
    const QList<QByteArray> lines = stopped.out.split('\n');
    // How many units were done before the stop depends on timing, so the checks below are worked
    // out from the output. With three units it splits into five pieces: three rows, the summary
    // and the empty rest.
    const qsizetype units = lines.size() - 2; // the summary and the empty rest
    ASSERT_GE(units, 1);
    // The summary follows the last row, so its index equals the number of rows. One arg() fills
    // both %1, because with no failures the number written and the total are the same.
    EXPECT_EQ(lines[units], QString("Записано: %1, ошибок: 0, всего: %1").arg(units).toUtf8());
    // One line for the header and one per unit: the stop neither loses the last row nor leaves
    // half of one.
    EXPECT_EQ(readBytes(file("r.csv")).count('\n'), units + 1);
    EXPECT_TRUE(readBytes(file("fleet.qvx")).contains(QString("%1 records").arg(units).toUtf8()));
}

} // namespace

// Every operation on a unit leaves a row in the database's history, with the file store too.
TEST_F(Cli, HistoryOfAFileDatabaseHoldsEveryOperation) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    const QString db = file("fleet.qvx");
    // The count and the first number give units 7 and 8, which keeps their rows apart from those
    // of 90042 made by the commands below.
    ASSERT_EQ(run({"station", file("profile.ini"), "--database", db, "--virtual", "--count", "2",
                   "--first-unit", "7"})
                  .exit,
              0);
    ASSERT_EQ(run({"read", "--virtual", "--database", db, "-o", file("again.ini")}).exit, 0);
    ASSERT_EQ(run({"clear-log", "--virtual", "--yes", "--database", db}).exit, 0);
    ASSERT_EQ(run({"write", file("profile.ini"), "--virtual", "--database", db}).exit, 0);

    const Result all = run({"history", "--database", db, "--json"});
    ASSERT_EQ(all.exit, 0) << all.err.toStdString();
    QStringList seen;
    // Rows are flattened into short texts, so one comparison covers their number, order and
    // contents.
    for (const QJsonValue &row : json(all)["history"].toArray())
        seen << QString("%1 %2 %3 %4")
                    .arg(row["unit"].toInt())
                    .arg(row["serial"].toString())
                    .arg(row["operation"].toString())
                    .arg(row["ok"].toBool() ? "ok" : "failed");
    // Each row names the unit's USB serial number as well.
    EXPECT_EQ(seen, (QStringList{"7 00007 station ok", "7 00007 verify ok", "8 00008 station ok",
                                 "8 00008 verify ok", "90042 90042 read ok", "90042 90042 clear-log ok",
                                 "90042 90042 write ok", "90042 90042 verify ok"}));
    // The database lists the line's numbers, and no history row holds a credential in clear.
    EXPECT_TRUE(readBytes(db).contains("\r\n00007:\tPASSWORD="));
    // The history of a file database is a file of its own beside it, named after it with -history.
    const QByteArray history = readBytes(file("fleet-history.jsonl"));
    EXPECT_FALSE(history.contains(SampleUnit::Password));
    // Unit 8 has its station and verify rows only, printed one to a line with no header.
    EXPECT_EQ(run({"history", "--database", db, "--unit", "8"}).out.count('\n'), 2);
}
