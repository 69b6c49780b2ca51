// Profiles from the command line: what write, diff and the station take, refuse and print.
#include "config/read_settings.h"
#include "config/write_settings.h"
#include "sim/sample_unit.h"
#include "tests/support/cli_process.h"
#include "tests/support/cp1251.h"
#include "tests/support/file_bytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using Outcome = CliResult;

// lumivane-cli in a home of its own, as a script runs it.
class CliProfiles : public CliTest {
protected:
    // The sample unit's settings as read writes them.
    QByteArray readFile() const {
        // The unit's settings come on standard output, so these bytes serve as a profile as they
        // are. The check is not fatal: after a failed read the caller still goes on with whatever
        // was printed.
        const Outcome read = run({"read", "--virtual"});
        EXPECT_EQ(read.exit, 0) << read.err.toStdString();
        return read.out;
    }
};

// Every refusal comes before the unit is even read: nothing reaches it, and the text names the
// file, the line and the key.
TEST_F(CliProfiles, ABadProfileIsRefusedByNameBeforeTheUnitIsTouched) {
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList texts; // lines standard error must hold
    };
    const QByteArray half = readFile().split('\n').mid(0, 20).join('\n');
    const Case cases[] = {
        {"misspelt section",
         "[NETT]\nWiFiName=yard\n",
         {"p.ini:1: [NETT]: нет такого раздела; может быть, NET?"}},
        {"misspelt key",
         "[DEVICE]\nPeriodDeff=5\n",
         {"p.ini:2: PeriodDeff: нет такого ключа; может быть, PeriodDef?"}},
        {"out of range",
         "[DEVICE]\nPeriodDef=99999\n[NET]\nNetType=7\n",
         {"p.ini:2: PeriodDef (Настройки устройства: Период (интервал) записи точек): 99999 вне диапазона "
          "1..600",
          "p.ini:4: NetType (Настройки  WiFi: Тип сети): 7 вне диапазона 0..1"}},
        {"tab in the password",
         "[SERVER]\nServPassDef=a\tIP=9.9\n",
         {"p.ini:2: ServPassDef (Настройки сервера: Пароль сервера): управляющий символ (код 9) в позиции "
          "2"}},
        {"Cyrillic password",
         cp1251("[SERVER]\nServPassDef=пароль12\n"),
         {"Пароль сервера): недопустимый символ"}},
        {"garbage", QByteArray("\x13\x88\0\xFF[]\x01=", 9), {"p.ini: не является файлом настроек"}},
        {"UTF-16", QByteArray("\xFF\xFE[\0N\0E\0T\0]\0\n\0", 14), {"p.ini: не является файлом настроек"}},
        {"empty", "", {"p.ini: Файл профиля пуст"}},
        {"a number that is none",
         half + "\n[POINTS]\np2rad=1O\n",
         {"p.ini:22: p2rad (Контрольные точки: Контрольная точка 2: радиус): недопустимый символ «O» в "
          "позиции 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file("p.ini"), c.bytes);
        for (const char *command : {"write", "diff"}) {
            SCOPED_TRACE(command);
            const Outcome result = run({command, "p.ini", "--virtual"});
            EXPECT_EQ(result.exit, 2);
            for (const QString &text : c.texts)
                EXPECT_TRUE(result.err.contains(text)) << result.err.toStdString();
            EXPECT_FALSE(result.err.contains("Данные успешно считаны из устройства"))
                << "the unit was not even read";
            EXPECT_FALSE(result.err.contains("IP=9.9"));
            EXPECT_TRUE(result.out.isEmpty());
        }
    }
}

// With --clamp a value out of range is moved to the nearer bound and the write goes on, where
// without it the same 99999 is refused with exit code 2. One value is above its range and one
// below, so both bounds are covered.
TEST_F(CliProfiles, ClampPrintsEachCorrectionAndWrites) {
    writeBytes(file("p.ini"), "[DEVICE]\nPeriodDef=99999\nAnalogTime=5\n");
    const Outcome result = run({"write", "p.ini", "--clamp", "--virtual", "--json"});
    EXPECT_EQ(result.exit, 0) << result.err.toStdString();
    EXPECT_TRUE(
        result.err.contains("p.ini:2: PeriodDef (Настройки устройства: Период (интервал) записи точек): "
                            "99999 заменено на 600 (диапазон 1..600)\n"));
    EXPECT_TRUE(
        result.err.contains("p.ini:3: AnalogTime (Аналоговые входы: Период опроса аналоговых входов, с): 5 "
                            "заменено на 10 (диапазон 10..3600)\n"));
    EXPECT_TRUE(QJsonDocument::fromJson(result.out).object()["verified"].toBool());
}

// What an engineer does with a profile: read a unit, delete half the file, write it back.
TEST_F(CliProfiles, HalfAReadFileNamesOnlyItsOwnKeys) {
    const QList<QByteArray> lines = readFile().split('\n');
    QByteArray half = lines.mid(0, lines.size() / 2).join('\n');
    // replace() does nothing when the text is absent; without this stop the diff would find no
    // change and the failure would point at the wrong place.
    ASSERT_TRUE(half.contains("PeriodDef=30"));
    half.replace("PeriodDef=30", "PeriodDef=45");
    writeBytes(file("half.ini"), half);

    // Over the unit, the half changes the one value it changed; everything else is the unit's own.
    const Outcome diff = run({"diff", "half.ini", "--virtual"});
    EXPECT_EQ(diff.exit, 1) << diff.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(diff.out), "Настройки устройства: Период (интервал) записи точек\t30\t45\n");

    const Outcome write = run({"write", "half.ini", "--virtual", "--json"});
    EXPECT_EQ(write.exit, 0) << write.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(write.out).object();
    EXPECT_TRUE(result["verified"].toBool());
    EXPECT_TRUE(result["differing"].toArray().isEmpty());
}

TEST_F(CliProfiles, DiffListsWhatWouldChangeWithSecretsHidden) {
    writeBytes(file("same.ini"), readFile());
    const Outcome same = run({"diff", "same.ini", "--virtual"});
    EXPECT_EQ(same.exit, 0) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty());
    const Outcome sameJson = run({"diff", "same.ini", "--virtual", "--json"});
    EXPECT_EQ(sameJson.exit, 0);
    EXPECT_TRUE(QJsonDocument::fromJson(sameJson.out).array().isEmpty()) << sameJson.out.toStdString();

    // The file names the password before the port, yet the output below starts with the port: the
    // lines follow an order of the settings, not that of the profile.
    writeBytes(file("new.ini"), "[SERVER]\nServPassDef=Zz9Zz9Zz\nPort=2225\n[DEVICE]\nWriteMethod=1\n");
    const Outcome changed = run({"diff", "new.ini", "--virtual"});
    EXPECT_EQ(changed.exit, 1);
    // The secret is listed, since it would change, but both its values give way to fixed words.
    // WriteMethod=1 is shown by its caption, not its number.
    EXPECT_EQ(QString::fromUtf8(changed.out),
              "Настройки сервера: Порт сервера\t2224\t2225\n"
              "Настройки сервера: Пароль сервера\t(скрыт)\t(изменится)\n"
              "Настройки устройства: Способ записи\tЗапись по времени\tАдаптивная "
              "запись\n");
    const Outcome json = run({"diff", "new.ini", "--virtual", "--json"});
    EXPECT_EQ(json.exit, 1);
    const QJsonArray array = QJsonDocument::fromJson(json.out).array();
    ASSERT_EQ(array.size(), 3) << json.out.toStdString();
    EXPECT_EQ(array[0].toObject(), (QJsonObject{{"key", "SERVER.Port"},
                                                {"caption", "Настройки сервера: Порт сервера"},
                                                {"unit", "2224"},
                                                {"profile", "2225"}}));
    EXPECT_TRUE(array[1].toObject()["unit"].isNull());
    EXPECT_TRUE(array[1].toObject()["profile"].isNull());
    // The choice is a JSON number, unlike the port above, whose values are strings: toInt() would
    // give 0 for a string.
    EXPECT_EQ(array[2].toObject()["profile"].toInt(), 1);
    // Neither the new password nor the unit's own may appear in either form. For the unit's own,
    // standard error is searched as well.
    for (const Outcome *result : {&changed, &json}) {
        EXPECT_FALSE(result->out.contains("Zz9Zz9Zz"));
        EXPECT_FALSE(result->out.contains(SampleUnit::Password));
        EXPECT_FALSE(result->err.contains(SampleUnit::Password));
    }

    const Outcome shown = run({"diff", "new.ini", "--virtual", "--show-secrets"});
    EXPECT_TRUE(shown.out.contains(QByteArray("Пароль сервера\t") + SampleUnit::Password + "\tZz9Zz9Zz\n"))
        << shown.out.toStdString();
}

// Each unit off the line keeps what the profile does not name; a profile the unit's own values
// cannot be written with fails that unit only.
TEST_F(CliProfiles, TheStationWritesAPartialProfileOverEachUnit) {
    writeBytes(file("period.ini"), "[DEVICE]\nPeriodDef=45\n");
    const Outcome station =
        run({"station", "period.ini", "--database", "fleet.qvx", "--count", "2", "--virtual"});
    EXPECT_EQ(station.exit, 0) << station.err.toStdString();
    // The text ends at the line break because without --manifest no list row follows it; the
    // summary line does not match.
    EXPECT_EQ(QString::fromUtf8(station.out).count("\tЗаписано и проверено\n"), 2)
        << station.out.toStdString();

    // The key has three characters and the profile gives no key size. That can't be judged from
    // the profile alone, so the refusal comes when it is laid over the unit.
    writeBytes(file("wep.ini"), "[NET]\nNoCrypt=0\nWiFiKey=abc\n");
    const Outcome refused =
        run({"station", "wep.ini", "--database", "fleet2.qvx", "--count", "1", "--virtual"});
    // 1, not 2: the profile itself was accepted and one unit failed.
    EXPECT_EQ(refused.exit, 1) << refused.err.toStdString();
    // The key size is the unit's own (128 bits), which the profile does not name.
    EXPECT_TRUE(refused.out.contains("Ключ сети должем иметь 13 ASCII или 26 HEX символов"))
        << refused.out.toStdString();
    EXPECT_TRUE(refused.out.endsWith("Записано: 0, ошибок: 1, всего: 1\n"));
}

// A unit that garbles its echo of the key repeats the key: the report hides it as the console does.
TEST_F(CliProfiles, TheReportMasksWhatTheConsoleMasks) {
    const Outcome read = run({"read", "--virtual", "--firmware", "1.01"});
    writeBytes(file("profile.ini"), read.out);
    const Outcome station =
        run({"station", "profile.ini", "--database", "fleet.qvx", "--report", "r.csv", "--count", "1",
             "--virtual", "--firmware", "1.01", "--wrong-echo-unit", "1"});
    EXPECT_EQ(station.exit, 1) << station.err.toStdString();
    const QByteArray report = readBytes(file("r.csv"));
    EXPECT_TRUE(report.contains(";\"Ошибка настройки шифрования: ***\";")) << report.toStdString();
    for (const QByteArray &text : {report, station.out, station.err.toUtf8()})
        EXPECT_FALSE(text.contains(SampleUnit::NetworkKey)) << text.toStdString();
}

// A hexadecimal key whose bytes hold a line end (or another control byte) is echoed across lines:
// the write's console and the station's console and report still show none of its bytes.
TEST_F(CliProfiles, AKeyHoldingALineEndLeavesNoTraceOnTheConsole) {
    const Outcome read = run({"read", "--virtual", "--firmware", "1.01"});
    const struct {
        const char *key;  // ten hexadecimal digits: five bytes
        QByteArray clear; // what of the key a terminal would show if it leaked
    } keys[] = {
        {"4B0A4B5C5C", "K\\\\"}, {"0A4B4C4D4E", "KLMN"}, {"4B4C4D4E0A", "KLMN"},
        {"4B4C0D4D4E", "MN"},    {"4B4C1B4D4E", "MN"},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        writeBytes(file("profile.ini"), "[NET]\nNoCrypt=0\n64bit=1\nWiFiKey=" + QByteArray(k.key) + "\n");
        const Outcome write = run({"write", "profile.ini", "--virtual", "--firmware", "1.01"});
        EXPECT_EQ(write.exit, 0) << write.err.toStdString();
        EXPECT_TRUE(write.err.contains("WKEY=1:***;\n")) << write.err.toStdString();
        QFile::remove(file("fleet.qvx"));
        QFile::remove(file("fleet-srv.qvx"));
        const Outcome station =
            run({"station", "profile.ini", "--database", "fleet.qvx", "--report", "r.csv", "--count", "1",
                 "--virtual", "--firmware", "1.01", "--wrong-echo-unit", "1"});
        EXPECT_EQ(station.exit, 1) << station.err.toStdString();
        const QByteArray report = readBytes(file("r.csv"));
        EXPECT_TRUE(report.contains(";\"Ошибка настройки шифрования: ***\";")) << report.toStdString();
        for (const QByteArray &text : {write.err.toUtf8(), report, station.out, station.err.toUtf8()})
            EXPECT_FALSE(text.contains(k.clear)) << text.toStdString();
    }
}

} // namespace
