// A unit whose every text reply carries line ends, "$", "[", "=", NUL and escape sequences: read,
// filed and written on each firmware. Nothing it says may become a line of the settings file or the
// database, nor a command the write did not mean to send.
#include "config/read_settings.h"
#include "config/secret_mask.h"
#include "config/validation.h"
#include "config/write_settings.h"
#include "registry/device_database.h"
#include "settings/credential_vault.h"
#include "settings/program_settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/unit_rig.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// What a hostile unit answers where it answers text.
const QByteArray kInjection = "a\r\n[SERVER]\r\nServPassDef=Attackr1$GSM_SET_PASSWORD,Attackr1$=\x1b[2J\0z";

// everything: the addresses too, which end a text read where they cannot be read as addresses;
// otherwise the texts a read takes as they are.
void makeHostile(VirtualUnit &unit, bool everything) {
    QList<QByteArray> keys = {"WFPOINT"};
    if (everything)
        keys += {"SERIP", "SERPORT", "DEVIP", "NETMASK", "DEFGW"};
    for (const QByteArray &key : keys)
        unit.settings.network[key] = QByteArray(kInjection.constData(), kInjection.size());
    unit.settings.network["WKEY"] = "1:\r\n$\x1b[";
    unit.settings.network["DHCP"] = "0";
    unit.settings.password = "\r\n[$=\x1b\nZ";
}

// Every line of a settings file is a section of the program's, a key of the program's with its
// value, or empty.
void expectOnlyKnownLines(const QByteArray &file) {
    QSet<QString> keys = {"LastBegeDB", "ApnDef", "UserDef", "PasswordDef"};
    for (const FieldInfo &info : allFields())
        if (info.stored())
            keys.insert(info.iniKey);
    const QSet<QString> sections = {"[APN]", "[SERVER]", "[DEVICE]", "[FILE]", "[MISC]", "[NET]", "[POINTS]"};
    QSet<QString> seen;
    for (QByteArray line : file.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        EXPECT_FALSE(line.contains('\r') || line.contains('\0') || line.contains('\x1b'))
            << line.toStdString();
        if (line.isEmpty())
            continue;
        if (line.startsWith('[')) {
            EXPECT_TRUE(sections.contains(QString::fromLatin1(line))) << line.toStdString();
            EXPECT_FALSE(seen.contains(QString::fromLatin1(line)))
                << "a section twice: " << line.toStdString();
            seen.insert(QString::fromLatin1(line));
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        ASSERT_GT(equals, 0) << line.toStdString();
        EXPECT_TRUE(keys.contains(QString::fromLatin1(line.left(equals)))) << line.toStdString();
    }
}

class HostileUnit : public ::testing::TestWithParam<std::tuple<const char *, bool>> {};

TEST_P(HostileUnit, NothingItSaysBecomesALineOrACommand) {
    const char *firmware = std::get<0>(GetParam());
    UnitRig rig;
    rig.useFirmware(firmware);
    UnitRig::makeWritable(rig.record);
    makeHostile(rig.unit, std::get<1>(GetParam()));
    ReadSettings(rig.session);
    EXPECT_TRUE(rig.unit.unexpected().isEmpty());

    // The settings file the read is exported to, and the one the window keeps.
    QTemporaryDir dir;
    CredentialVault vault(dir.filePath("keys"));
    const QByteArray exported = SettingsFileBytes(rig.record, vault);
    expectOnlyKnownLines(exported);
    ConfigRecord loaded;
    ReadSettingsFile(exported, loaded, vault);
    EXPECT_EQ(loaded.text(Field::edPassword), rig.record.text(Field::edPassword));
    EXPECT_NE(loaded.text(Field::edPassword), "Attackr1");
    {
        CommandInfo status;
        ScriptedPrompts prompts;
        DeviceDatabase database(rig.record, status, prompts);
        ProgramSettings settings(dir.filePath("lumivane.ini"), dir.filePath("keys"));
        ASSERT_TRUE(settings.SaveProgramSettings(rig.record, database, prompts));
        expectOnlyKnownLines(readBytes(dir.filePath("lumivane.ini")));
    }

    // The write refuses what the unit said, by the field's caption, before the link opens.
    rig.unit.clearLog();
    rig.record.setText(Field::edPassword, rig.record.text(Field::edPassword).left(8));
    ASSERT_FALSE(WriteSettings(rig.session, nullptr).written());
    EXPECT_TRUE(rig.status.isRed());
    EXPECT_TRUE(rig.status.text().contains(QRegularExpression(": недопустимый (управляющий )?символ")))
        << rig.status.text().toStdString();
    EXPECT_TRUE(rig.unit.requests().isEmpty()) << rig.unit.requests().join(' ').toStdString();

    // Each text the engineer corrects goes out; the unit gets exactly the commands a write of the
    // same values to a well-behaved unit gets, and the database gains exactly one entry line.
    for (int guard = 0; guard < 12 && !ValidateForWrite(rig.record, rig.status); ++guard) {
        const QString refusal = rig.status.text();
        if (refusal.startsWith("IP сервера:"))
            rig.record.setText(Field::ip, "10.0.0.1");
        else if (refusal.startsWith("Порт сервера:"))
            rig.record.setText(Field::port, "2224");
        else if (refusal.startsWith("Пароль"))
            rig.record.setText(Field::edPassword, "Passw0rd");
        else if (refusal.startsWith("Имя сети"))
            rig.record.setText(Field::WiFiName, "depot");
        else if (refusal.startsWith("Ключ сети") || refusal.startsWith("Не корректный ключ"))
            rig.record.setFlag(Field::NoEncr, true);
        else if (refusal.startsWith("IP устройства") || refusal.startsWith("Неверный IP адрес прибора"))
            rig.record.setText(Field::DevIP, "192.168.0.2");
        else if (refusal.startsWith("Маска") || refusal.startsWith("Неверная IP маска"))
            rig.record.setText(Field::Netmask, "255.255.255.0");
        else if (refusal.startsWith("Шлюз") || refusal.startsWith("Неверный адрес шлюза"))
            rig.record.setText(Field::DefGW, "192.168.0.1");
        else if (refusal.startsWith("Неверный IP адрес сервера"))
            rig.record.setText(Field::ip, "10.0.0.1");
        else if (refusal.startsWith("Неверный порт"))
            rig.record.setText(Field::port, "2224");
        else
            FAIL() << "unexpected refusal " << refusal.toStdString();
    }
    UnitRig clean;
    clean.useFirmware(firmware);
    clean.record.copyValuesFrom(rig.record);
    ASSERT_TRUE(WriteSettings(clean.session, nullptr).written()) << clean.status.text().toStdString();

    ScriptedPrompts prompts;
    CommandInfo status;
    DeviceDatabase database(rig.record, status, prompts);
    prompts.openAnswers = {dir.filePath("fleet")};
    database.OpenClick();
    rig.unit.clearLog();
    ASSERT_TRUE(WriteSettings(rig.session, database.recordUnitCallback()).written())
        << rig.status.text().toStdString();
    EXPECT_EQ(rig.unit.requests(), clean.unit.requests());
    const QByteArray fleet = readBytes(dir.filePath("fleet.qvx"));
    EXPECT_EQ(fleet.count("\r\n"), 3) << fleet.toStdString(); // header, count, one unit
    EXPECT_TRUE(fleet.startsWith("Quorvatex database 1.3\r\n1 records\r\n")) << fleet.toStdString();

    // What leaves the window: no control character in a status text of the write that a report
    // would take, and the key command's texts masked.
    const QString report = MaskSecrets(rig.status.wholeText(), SentSecretTexts(rig.record));
    EXPECT_FALSE(report.contains(QChar(0x1b)));
}

INSTANTIATE_TEST_SUITE_P(EveryFirmware, HostileUnit,
                         ::testing::Combine(::testing::Values("0.99", "1.01", "1.02"), ::testing::Bool()));

} // namespace
