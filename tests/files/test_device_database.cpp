/*
 * Runs DeviceDatabase against real files in a temporary folder, with scripted answers in place of
 * the file dialogs. A test writes or names a database, opens it by dialog or from the remembered
 * path, then checks the path in use, the caption, the status text and the register. Saving tests
 * first fill the record through configure() and then run the callback that puts the unit into the
 * register and writes the files. Choosing a name and writing are separate steps, so several tests
 * check that a file is still absent or unchanged between them.
 */
#include "record/command_info.h"
#include "record/config_record.h"
#include "record/conversion_error.h"
#include "files/device_database.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Unit 42 stands before unit 7, so a save that sorted by number would show. Unit 7 has a password
// and nothing else, which lets a rewrite show what missing fields become.
const QByteArray kTwoUnits =
    "Quorvatex database 1.3\r\n2 records\r\n"
    "00042:\tPASSWORD=old42old;\tTELNUM=+7900;\tPIN=1234;\tPERIODWR=5;\tPERIODSEND=120;"
    "\tAPNAPN=internet;\tAPNUSR=u;\tAPNPWD=p;\tIP=1.1.1.1;\tPORT=1;\tUSSD=*100#\r\n"
    "00007:\tPASSWORD=sevenpwd;\r\n";

class DeviceDatabaseTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // The unit the write has just configured, as the record holds it after validation.
    void configure(int number, const QString &password) {
        // Changes the record alone; nothing reaches the register or the disk until the callback
        // runs. Edit1 ends up in the file as PERIODWR and Edit2 as PERIODSEND.
        record.showUnitNumber(number);
        record.setText(Field::edPassword, password);
        record.setText(Field::Edit1, "10");
        record.setText(Field::Edit2, "300");
        record.setText(Field::ip, "10.20.30.40");
        record.setText(Field::port, "2225");
    }

    QTemporaryDir dir;
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    // Declared last because it is built from the three members above; they must exist before it
    // and outlive it.
    DeviceDatabase db{record, status, prompts};
};

TEST_F(DeviceDatabaseTest, OpeningAnExistingDatabaseLoadsItAndNamesIt) {
    writeBytes(path("units.qvx"), kTwoUnits);
    QStringList captions;
    QObject::connect(&db, &DeviceDatabase::captionChanged, [&](const QString &c) { captions << c; });
    EXPECT_EQ(db.caption(), "...");

    // The missing extension is added before the file is looked up, so "units" finds units.qvx.
    prompts.openAnswers = {path("units")}; // typed without extension
    db.OpenClick();
    EXPECT_EQ(db.DatabasePath(), path("units.qvx"));
    // Comparing the whole list also proves that one open emits the caption exactly once.
    EXPECT_EQ(captions, QStringList{"units.qvx"});
    EXPECT_EQ(status.text(), "Файл units.qvx открыт");
    EXPECT_EQ(db.deviceRegister().count(), 2);
    ASSERT_EQ(prompts.openDialogs.size(), 1u);
    EXPECT_EQ(prompts.openDialogs[0].defaultExtension, "qvx");
    EXPECT_EQ(prompts.openDialogs[0].filter, "Quorvatex db (*.qvx)");
}

TEST_F(DeviceDatabaseTest, ANameThatDoesNotExistStartsANewDatabaseOnlyOnTheNextSave) {
    writeBytes(path("units.qvx"), kTwoUnits);
    // Answers are taken in order, one for each OpenClick: the existing file first, then the name
    // with no file behind it.
    prompts.openAnswers = {path("units.qvx"), path("new")};
    db.OpenClick();
    db.OpenClick();
    EXPECT_EQ(db.DatabasePath(), path("new.qvx"));
    EXPECT_EQ(db.caption(), "new.qvx");
    EXPECT_EQ(status.text(), "Создан новый файл");
    // The two units of the first database must not leak into the new one.
    EXPECT_EQ(db.deviceRegister().count(), 0);
    EXPECT_FALSE(QFile::exists(path("new.qvx")));

    configure(5, "abcdefgh");
    // The first call fetches the callback, the second runs it. It returns nullopt on success and
    // the error text on failure.
    EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_EQ(status.text(), "Файл new.qvx успешно сохранён");
    EXPECT_TRUE(readBytes(path("new.qvx")).contains("00005:\tPASSWORD=abcdefgh;"));
    EXPECT_TRUE(readBytes(path("new-srv.qvx")).contains("00005:\tPASSWORD=abcdefgh;\r\n"));
}

// A file that exists but cannot be read never becomes the database in use, and is never written.
TEST_F(DeviceDatabaseTest, AnUnreadableFileKeepsTheDatabaseInUse) {
    writeBytes(path("units.qvx"), kTwoUnits);
    writeBytes(path("header.qvx"), "Something else\r\n");
    writeBytes(path("count.qvx"), "Quorvatex database 1.3\r\nmany\r\n");
    QDir(dir.path()).mkdir("folder.qvx");
    // One case for each stage at which reading stops: the header line, the record count, and
    // opening itself, where a folder carries the file's name.
    const struct {
        const char *name, *message;
    } cases[] = {
        {"header.qvx", "Ошибка чтения заголовка"},
        {"count.qvx", "Ошибка считывания числа записей"},
        {"folder.qvx", "Ошибка открытия файла"},
    };
    prompts.openAnswers = {path("units.qvx")};
    db.OpenClick();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.openAnswers = {path(c.name)};
        db.OpenClick();
        EXPECT_EQ(status.text(), QString::fromUtf8(c.message));
        EXPECT_EQ(db.DatabasePath(), path("units.qvx"));
        EXPECT_EQ(db.caption(), "units.qvx");
        EXPECT_EQ(db.deviceRegister().count(), 2);
    }
    // The save after three failed opens must still go to units.qvx. Unit 9 joins the two already
    // loaded, giving 3 records with 00042 still first.
    configure(9, "ninenine");
    EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_EQ(readBytes(path("header.qvx")), "Something else\r\n");
    EXPECT_EQ(db.deviceRegister().count(), 3);
    EXPECT_TRUE(readBytes(path("units.qvx")).startsWith("Quorvatex database 1.3\r\n3 records\r\n00042:"));
}

TEST_F(DeviceDatabaseTest, ACancelledOpenDialogTakesItsLastNameOrTheDatabaseInUse) {
    writeBytes(path("a.qvx"), kTwoUnits);
    writeBytes(path("b.qvx"), "Quorvatex database 1.3\r\n0 records\r\n");

    // Never used: nothing chosen, nothing in use.
    db.OpenClick();
    EXPECT_EQ(status.text(), "Файл не открыт");
    EXPECT_EQ(db.DatabasePath(), "");

    prompts.openAnswers = {path("a.qvx")};
    db.OpenClick();
    prompts.saveAnswers = {path("b.qvx")};
    db.SaveAsClick();
    EXPECT_EQ(db.DatabasePath(), path("b.qvx"));
    EXPECT_FALSE(QFile::exists(path("b-srv.qvx"))); // naming writes nothing

    // The dialog's last name and the database in use differ here, a.qvx against b.qvx, so the
    // result shows which one a cancel takes.
    db.OpenClick(); // cancelled: the open dialog still holds a.qvx
    EXPECT_EQ(prompts.openDialogs.back().fileName, path("a.qvx"));
    EXPECT_EQ(db.DatabasePath(), path("a.qvx"));
    EXPECT_EQ(status.text(), "Файл a.qvx открыт");
}

TEST_F(DeviceDatabaseTest, StartUpOpensTheRememberedDatabase) {
    writeBytes(path("units.qvx"), kTwoUnits);
    db.setRememberedDatabase(path("units"));
    db.OpenLastClick();
    EXPECT_TRUE(prompts.openDialogs.empty());
    EXPECT_EQ(db.DatabasePath(), path("units.qvx"));
    EXPECT_EQ(db.caption(), "units.qvx");
    EXPECT_EQ(status.text(), "Файл units.qvx открыт");
}

TEST_F(DeviceDatabaseTest, StartUpWithoutADatabaseAsksForOne) {
    // An explicit nullopt is a cancelled dialog.
    prompts.openAnswers = {std::nullopt};
    db.setRememberedDatabase("");
    db.OpenLastClick();
    EXPECT_EQ(prompts.openDialogs.size(), 1u);
    EXPECT_EQ(status.text(), "Файл не открыт");
    EXPECT_EQ(db.caption(), "...");
    EXPECT_EQ(db.rememberedDatabase(), "");
}

TEST_F(DeviceDatabaseTest, ALockedDatabaseAtStartUpIsNeitherUsedNorForgotten) {
    // The header is cut short, so the file exists but fails at the first reading stage.
    writeBytes(path("units.qvx"), "Quorvatex");
    db.setRememberedDatabase(path("units.qvx"));
    db.OpenLastClick();
    EXPECT_EQ(status.text(), "Ошибка чтения заголовка");
    EXPECT_EQ(db.DatabasePath(), "");
    EXPECT_EQ(db.caption(), "...");
    // The remembered path outlives the failure although no database is in use, so the next start
    // can try the same file again.
    EXPECT_EQ(db.rememberedDatabase(), path("units.qvx"));

    // The next write asks where to save instead of overwriting the file it could not read.
    configure(3, "abcdefgh");
    // With an empty DatabasePath the callback has to ask for a name; once that save succeeds, the
    // new name replaces the remembered one.
    prompts.saveAnswers = {path("other.qvx")};
    EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_EQ(readBytes(path("units.qvx")), "Quorvatex");
    EXPECT_EQ(db.rememberedDatabase(), path("other.qvx"));
}

TEST_F(DeviceDatabaseTest, ARewrittenUnitKeepsItsPlaceAndTheFieldsOtherToolsFill) {
    writeBytes(path("units.qvx"), kTwoUnits);
    prompts.openAnswers = {path("units.qvx")};
    db.OpenClick();

    configure(42, "first..1");
    ASSERT_EQ(db.recordUnitCallback()(), std::nullopt);
    // The second write of unit 42 must replace the first, so the count stays at 2.
    configure(42, "second.2");
    ASSERT_EQ(db.recordUnitCallback()(), std::nullopt);

    // Unit 42 takes its password, periods, IP and port from the record and keeps TELNUM, PIN, the
    // APN fields and USSD from the file. Unit 7 is written out in full: absent texts become empty
    // and absent periods become 0.
    EXPECT_EQ(
        readBytes(path("units.qvx")),
        QByteArray("Quorvatex database 1.3\r\n2 records\r\n"
                   "00042:\tPASSWORD=second.2;\tTELNUM=+7900;\tPIN=1234;\tPERIODWR=10;\tPERIODSEND=300;"
                   "\tAPNAPN=internet;\tAPNUSR=u;\tAPNPWD=p;\tIP=10.20.30.40;\tPORT=2225;\tUSSD=*100#\r\n"
                   "00007:\tPASSWORD=sevenpwd;\tTELNUM=;\tPIN=;\tPERIODWR=0;\tPERIODSEND=0;\tAPNAPN=;"
                   "\tAPNUSR=;\tAPNPWD=;\tIP=;\tPORT=;\tUSSD=\r\n"));
    // The companion carries the same units in the same order, but with their passwords alone.
    EXPECT_EQ(readBytes(path("units-srv.qvx")), QByteArray("Quorvatex database 1.3\r\n2 records\r\n"
                                                           "00042:\tPASSWORD=second.2;\r\n"
                                                           "00007:\tPASSWORD=sevenpwd;\r\n"));
}

TEST_F(DeviceDatabaseTest, AFailedSaveIsReportedAndTheUnitWaitsForTheNextSave) {
    // No database chosen and the save dialog cancelled.
    configure(11, "abcdefgh");
    EXPECT_EQ(db.recordUnitCallback()(), "Ошибка сохранения файла");
    ASSERT_EQ(prompts.saveDialogs.size(), 1u);
    EXPECT_FALSE(prompts.saveDialogs[0].confirmOverwrite);
    // Zero is a position here, not a "no": the unit went into the empty register before the save
    // failed, and it stays there.
    EXPECT_EQ(db.deviceRegister().FindEntry(11), 0);

    // A folder that does not exist.
    prompts.saveAnswers = {path("gone/units.qvx")};
    configure(12, "abcdefgh");
    EXPECT_EQ(db.recordUnitCallback()(), "Ошибка сохранения файла");
    EXPECT_EQ(status.text(), "Ошибка сохранения файла");

    // Named properly: both units reach the file.
    prompts.saveAnswers = {path("units.qvx")};
    // This sets the name without writing. The save of unit 13 then carries units 11 and 12 along,
    // hence 3 records starting with 00011.
    db.SaveAsClick();
    configure(13, "abcdefgh");
    EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_TRUE(readBytes(path("units.qvx")).startsWith("Quorvatex database 1.3\r\n3 records\r\n00011:"));
}

TEST_F(DeviceDatabaseTest, AUnitNumberThatIsNoNumberIsAConversionError) {
    prompts.saveAnswers = {path("units.qvx")};
    db.SaveAsClick();
    configure(5, "abcdefgh");
    // Replaces the valid number 5, leaving the other fields good, so the number is the one thing
    // that can fail to convert. The exception must come before the register is touched, which the
    // count of 0 confirms.
    record.showNoUnit();
    EXPECT_THROW(db.RecordConfiguredUnit(), ConversionError);
    EXPECT_EQ(db.deviceRegister().count(), 0);
}

} // namespace
