/*
 * Follows the program's own settings file, lumivane.ini, through whole runs: each run() is a fresh
 * program with its own record, database and scripted prompts, and the runs of a test share one
 * folder. A typical test loads or fills a first run, saves it, looks at the bytes on disk, then
 * loads a second run and compares. Loading is lenient: a bad value falls back to its default,
 * where a profile would be refused. The last test covers only where the file is placed and what it
 * is called.
 */
#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "settings/program_settings.h"
#include "tests/settings/program_settings_fixture.h"
#include "tests/support/cp1251.h"
#include "tests/support/field_values.h"
#include "tests/support/file_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// No file exists and no answer is scripted for the dialog, so the run asks once for a database,
// gets none and says so in its status.
TEST_F(ProgramSettingsTest, FirstStartGivesEveryDefaultAndAsksForADatabase) {
    auto first = run();
    first->record.setText(Field::Edit1, "77"); // whatever the record held, the defaults win
    first->load();
    for (const FieldInfo &info : allFields()) {
        if (!info.stored())
            continue;
        SCOPED_TRACE(info.name.toStdString());
        EXPECT_EQ(valueOf(first->record, info.field), defaultOf(info.field));
    }
    EXPECT_EQ(first->record.choiceText(Field::WriteMethod), "Адаптивная запись");
    EXPECT_EQ(first->prompts.openDialogs.size(), 1u);
    EXPECT_EQ(first->status.text(), "Файл не открыт");
    EXPECT_FALSE(QFile::exists(path("lumivane.ini"))); // loading never writes
}

// Every stored field changed, saved by one run and loaded by the next.
TEST_F(ProgramSettingsTest, TheSettingsOfARunComeBackInTheNext) {
    auto first = run();
    // Has to be scripted before load(), which is what opens the dialog. The answer has no
    // extension and the database path ends in units.qvx, so the extension is added on the way.
    first->prompts.openAnswers = {path("units")};
    first->load();
    ASSERT_EQ(first->database.DatabasePath(), path("units.qvx"));

    // Gives the fields differing values, so that two mixed-up keys are likely to show. Numbers run
    // from 3 to 92, and times from 08:30 to 23:59, which keeps them off midnight, the default. A
    // choice is mirrored within its list: default 0 of three items becomes 2. The network name
    // gets Cyrillic letters to take the 1251 encoding through the file.
    int n = 0;
    for (const FieldInfo &info : allFields()) {
        if (!info.stored())
            continue;
        ++n;
        switch (info.kind) {
        case FieldKind::Text:
            first->record.setText(info.field, info.field == Field::WiFiName ? "Сеть_" + QString::number(n)
                                                                            : QString::number(n % 90 + 3));
            break;
        case FieldKind::Choice:
            first->record.setChoice(info.field, info.items.size() - 1 - info.defaultChoice);
            break;
        case FieldKind::Flag:
            first->record.setFlag(info.field, !info.defaultFlag);
            break;
        case FieldKind::Time:
            first->record.setTime(info.field, QTime(8 + n % 16, 30 + n % 30));
            break;
        }
    }
    // Set after the loop, which has already put plain numbers into both fields. These texts are
    // distinctive enough to search for in the file, and the semicolon, which starts a comment line
    // in an INI file, has to survive inside a value.
    first->record.setText(Field::edPassword, "Pa;ss-_1");
    first->record.setText(Field::WiFiKey, "0123456789abcdef0123456789");
    ASSERT_TRUE(first->save());
    EXPECT_TRUE(first->prompts.messages.empty());

    const QByteArray file = readBytes(path("lumivane.ini"));
    EXPECT_FALSE(file.contains("Pa;ss-_1"));
    EXPECT_FALSE(file.contains("0123456789abcdef"));
    // The file does not contain the password itself; the marker in front tells a later load that
    // the rest is sealed and must be opened, not taken as typed.
    EXPECT_TRUE(stored("ServPassDef").startsWith(cp1251(CredentialVault::kMarker)));

    auto second = run();
    second->load();
    EXPECT_TRUE(second->prompts.openDialogs.empty());
    EXPECT_EQ(second->database.DatabasePath(), path("units.qvx"));
    EXPECT_EQ(second->database.caption(), "units.qvx");
    for (const FieldInfo &info : allFields()) {
        SCOPED_TRACE(info.name.toStdString());
        if (info.stored()) {
            // Compared with the first record as it stood when saved, not with the numbers the loop
            // assigned, because some fields were set again afterwards.
            EXPECT_EQ(valueOf(second->record, info.field), valueOf(first->record, info.field));
        }
    }
    // And nothing was still at its default.
    EXPECT_NE(second->record.choice(Field::WriteMethod), 1);
    EXPECT_EQ(second->record.text(Field::edPassword), "Pa;ss-_1");
}

// The remembered database is a file system path, and a Linux path may hold any character: it
// comes back exactly as chosen. A path code page 1251 holds is stored in 1251 as ever, so files
// written by older versions load and older versions read what is written now.
TEST_F(ProgramSettingsTest, TheRememberedDatabasePathComesBackExactly) {
    // In code page 1251 these three bytes are the letters п»ї. At the start of the stored value
    // they announce UTF-8; further inside they are ordinary letters, which is why the folder
    // п»їparc is still stored as 1251.
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    const struct {
        const char *name;
        QString folder;
        bool in1251;
    } cases[] = {
        {"Cyrillic, held by 1251", QStringLiteral("Парк"), true},
        {"ASCII", QStringLiteral("fleet"), true},
        {"the mark's three letters inside a path", QStringLiteral("п»їparc"), true},
        {"Greek, beyond 1251", QStringLiteral("στόλος"), false},
        {"an emoji", QString::fromUtf16(u"парк \U0001F69A"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(dir.path()).mkpath(c.folder));
        const QString database = QDir(path(c.folder)).filePath(QStringLiteral("units.qvx"));
        // Without this the next case would load the previous case's database path and never ask,
        // leaving its scripted answer unused.
        QFile::remove(path("lumivane.ini"));
        auto first = run();
        first->prompts.openAnswers = {database};
        first->load();
        ASSERT_EQ(first->database.DatabasePath(), database);
        ASSERT_TRUE(first->save());
        const QByteArray expected = c.in1251 ? cp1251(database) : utf8Mark + database.toUtf8();
        // Compared as hex so that a failure shows the exact bytes, which might not print in either
        // encoding.
        EXPECT_EQ(stored("LastBegeDB").trimmed().toHex(), expected.toHex());

        auto second = run();
        second->load();
        EXPECT_TRUE(second->prompts.openDialogs.empty());
        EXPECT_EQ(second->database.DatabasePath(), database);
        EXPECT_EQ(second->database.caption(), "units.qvx");
        EXPECT_EQ(second->status.text(), "Создан новый файл");
    }
}

TEST_F(ProgramSettingsTest, AHandWrittenFileIsReadAndItsUnknownLinesKept) {
    const QByteArray network = cp1251("Офис-2");
    const QByteArray fixture = "; settings of the bench PC\n"
                               "\n"
                               "[server]\n"
                               "servpassdef=abcdefgh\n"
                               "port=2300\n"
                               "Colour=blue\n"
                               "\n"
                               "; kept for the old tool\n"
                               "[Legacy]\n"
                               "Mode=3\n"
                               "\n"
                               "[Net]\n"
                               "WIFINAME=" +
                               network +
                               "\n"
                               "NOCRYPT=0\n"
                               "64BIT=5\n"
                               "AutoIP=0\n"
                               "\n"
                               "[DEVICE]\n"
                               "; packed 00:16\n"
                               "onTime1=0x10\n"
                               "sendmethod=0X2\n"
                               "writemethod=zero\n"
                               "InputBox1=7\n"
                               "DurationTime2=abc\n";
    writeBytes(path("lumivane.ini"), fixture);

    auto first = run();
    first->load();
    ConfigRecord &r = first->record;
    // Carries no marker, so it is taken as it stands. The next save seals it, and the checks
    // further down make sure the readable form is gone.
    EXPECT_EQ(r.text(Field::edPassword), "abcdefgh"); // a plain value from an older file
    EXPECT_EQ(r.text(Field::port), "2300");
    EXPECT_EQ(r.text(Field::WiFiName), "Офис-2");
    EXPECT_FALSE(r.flag(Field::NoEncr));
    EXPECT_TRUE(r.flag(Field::WEP));
    // 64BIT is 5 in the file, and the flag is expected on although the value is neither 0 nor 1.
    EXPECT_TRUE(r.flag(Field::bit64));
    EXPECT_TRUE(r.flag(Field::RadioButton6));
    // Times are packed as hours × 256 + minutes, and 0x10 is 16: hour 0, minute 16. Hexadecimal is
    // accepted on loading, but saving writes the plain decimal 16.
    EXPECT_EQ(r.time(Field::SendTime1), QTime(0, 16));
    EXPECT_EQ(r.choice(Field::cbSendMethod), 2);
    EXPECT_EQ(r.choice(Field::WriteMethod), 1); // not a number: default
    EXPECT_EQ(r.choice(Field::InputBox1), 0);   // no such item: default
    // Names cross over here: the field OnTime2 is stored under the key DurationTime2, while the
    // key OnTime2 belongs to the field SendTime2. The text abc is no number, so the duration is 1.
    EXPECT_EQ(r.text(Field::OnTime2), "1");
    EXPECT_TRUE(r.enabled(Field::DevIP));
    EXPECT_TRUE(r.enabled(Field::WiFiKey));

    ASSERT_TRUE(first->save());
    const QByteArray saved = readBytes(path("lumivane.ini"));
    for (const QByteArray &kept :
         {QByteArray("; settings of the bench PC"), QByteArray("Colour=blue"),
          QByteArray("; kept for the old tool"), QByteArray("[Legacy]\nMode=3"),
          QByteArray("WIFINAME=" + network), QByteArray("; packed 00:16\nonTime1=16")})
        EXPECT_TRUE(saved.contains(kept)) << kept.constData();
    // Known keys keep their place and spelling; the plain password is now sealed.
    EXPECT_TRUE(saved.contains("[server]\nservpassdef=" + cp1251(CredentialVault::kMarker)));
    EXPECT_FALSE(saved.contains("abcdefgh"));
    // Keys missing from the hand-written file must join the section already there; a second
    // [DEVICE] would split the settings between two places.
    EXPECT_EQ(saved.count("[DEVICE]"), 1);
    EXPECT_FALSE(saved.contains(" = "));
}

TEST_F(ProgramSettingsTest, ANewFileHoldsItsSectionsInOrderWithPackedTimesAndDurations) {
    auto first = run();
    first->record.setTime(Field::SendTime1, QTime(8, 30));
    first->record.setTime(Field::SendTime2, QTime(23, 59));
    // An empty duration and one that is not a number are both stored as 1, and the next run then
    // loads 1.
    first->record.setText(Field::OnTime1, "");
    first->record.setText(Field::OnTime3, "x1");
    ASSERT_TRUE(first->save());

    const QByteArray file = readBytes(path("lumivane.ini"));
    QStringList sections;
    // Latin-1 gives each byte one character, so 1251 text in the file cannot upset the decoding.
    // The multiline option lets ^ match at each line start, not just at the start of the file.
    for (const auto &match : QRegularExpression("^\\[(\\w+)\\]", QRegularExpression::MultilineOption)
                                 .globalMatch(QString::fromLatin1(file)))
        sections << match.captured(1);
    EXPECT_EQ(sections, QStringList({"APN", "SERVER", "DEVICE", "FILE", "MISC", "NET", "POINTS"}));
#ifdef _WIN32
    const QByteArray eol = "\r\n"; // a new file ends its lines as Windows' own tools do
#else
    const QByteArray eol = "\n";
#endif
    EXPECT_TRUE(file.startsWith("[APN]" + eol + "ApnDef=" + eol + "UserDef=" + eol + "PasswordDef=" + eol));
    // 8 × 256 + 30 = 2078 and, below, 23 × 256 + 59 = 5947, the largest value that is a time of
    // day.
    EXPECT_EQ(stored("OnTime1"), "2078");
    EXPECT_EQ(stored("OnTime2"), "5947");
    EXPECT_EQ(stored("DurationTime1"), "1");
    EXPECT_EQ(stored("DurationTime3"), "1");
    EXPECT_EQ(stored("ServPassDef"), ""); // nothing to hide
    EXPECT_EQ(stored("LastBegeDB"), "");

    auto second = run();
    second->load();
    EXPECT_EQ(second->record.time(Field::SendTime1), QTime(8, 30));
    EXPECT_EQ(second->record.time(Field::SendTime2), QTime(23, 59));
    EXPECT_EQ(second->record.text(Field::OnTime1), "1");
}

TEST_F(ProgramSettingsTest, BadValuesKeepTheirDefaultAndLoadingGoesOn) {
    // 6200 is 24 × 256 + 56, and there is no hour 24; 0x0817 is hour 8, minute 23. The good values
    // placed after the bad ones, PeriodDef and Port, show that a rejected value does not end the
    // load.
    writeBytes(path("lumivane.ini"), "[DEVICE]\nOnTime1=6200\nOnTime2=-1\nOnTime3=0x0817\nPeriodDef=9\n"
                                     "[SERVER]\nServPassDef=" +
                                         cp1251(CredentialVault::kMarker) + "AAAAAAAA\nPort=81\n");
    auto first = run();
    first->load();
    EXPECT_EQ(first->record.time(Field::SendTime1), QTime(0, 0)); // hour 24
    EXPECT_EQ(first->record.time(Field::SendTime2), QTime(0, 0));
    EXPECT_EQ(first->record.time(Field::SendTime3), QTime(8, 23));
    EXPECT_EQ(first->record.text(Field::Edit1), "9");
    EXPECT_EQ(first->record.text(Field::edPassword), ""); // sealed elsewhere: the default
    EXPECT_EQ(first->record.text(Field::port), "81");
}

TEST_F(ProgramSettingsTest, ASettingsFileThatCannotBeWrittenIsNamedInAnErrorBox) {
    // An ordinary file standing where the folder should be makes the save fail on each platform,
    // whatever the user's rights are; a write-protected folder would not stop root.
    writeBytes(path("blocker"), "a file where a folder should be");
    ProgramRun blocked(path("blocker/lumivane.ini"), path("keys"));
    blocked.record.setText(Field::Edit1, "9");
    EXPECT_FALSE(blocked.save());
    ASSERT_EQ(blocked.prompts.messages.size(), 1u);
    EXPECT_EQ(blocked.prompts.messages[0].icon, Prompts::Icon::Error);
    EXPECT_TRUE(blocked.prompts.messages[0].text.contains(path("blocker/lumivane.ini")));
    EXPECT_EQ(readBytes(path("blocker")), "a file where a folder should be");
}

TEST(IniFileName, TheFileNameAloneLosesItsExtension) {
    QTemporaryDir dir;
    // This folder must exist, or its case would fall back to the user's folder. Its name has a dot
    // of its own, and the expected path keeps it: only the last extension of the file name is
    // replaced, so conf.new.exe gives conf.new.ini.
    QDir(dir.path()).mkpath("my.tools");
    const QString user = dir.filePath("user");
    const struct {
        QString executable, ini;
    } cases[] = {
        {dir.filePath("conf.exe"), dir.filePath("conf.ini")},
        {dir.filePath("conf.new.exe"), dir.filePath("conf.new.ini")},
        {dir.filePath("lumivane"), dir.filePath("lumivane.ini")},
        {dir.filePath("my.tools/lumivane"), dir.filePath("my.tools/lumivane.ini")},
        // A folder that cannot be written: the user's own folder.
        {dir.filePath("missing/bin/lumivane"), dir.filePath("user/lumivane.ini")},
#ifndef _WIN32
        // Installed by the package: never beside it, even for root, who can write /usr/bin.
        {"/usr/bin/lumivane", dir.filePath("user/lumivane.ini")},
        {"/usr/local/bin/lumivane", dir.filePath("user/lumivane.ini")},
#endif
    };
    for (const auto &c : cases)
        EXPECT_EQ(IniFileName(c.executable, user), c.ini) << c.executable.toStdString();
}

} // namespace
