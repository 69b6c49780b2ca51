/*
 * Drives a DeviceDatabase through opening, naming, start-up and saving, with scripted answers in
 * place of the file dialogs and real files in a temporary folder. A test usually names a database,
 * fills the record with configure(), runs the callback from recordUnitCallback() and compares the
 * file and its "-srv" companion byte for byte. Naming a database only selects it; the files are
 * written when a unit is recorded. Units stay in the register between saves, so one whose save
 * failed goes out with the next that succeeds.
 */
#include "record/command_info.h"
#include "record/config_record.h"
#include "record/conversion_error.h"
#include "registry/device_database.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Unit 42 has all its fields and unit 7 only a password, and 42 stands before 7. The tests rely on
// both: the order shows that units aren't sorted on a save, and the short line shows that an
// untouched unit goes back as it was.
const QByteArray kTwoUnits =
    "Quorvatex database 1.3\r\n2 records\r\n"
    "00042:\tPASSWORD=old42old;\tTELNUM=+7900;\tPIN=1234;\tPERIODWR=5;\tPERIODSEND=120;"
    "\tAPNAPN=internet;\tAPNUSR=u;\tAPNPWD=p;\tIP=1.1.1.1;\tPORT=1;\tUSSD=*100#\r\n"
    "00007:\tPASSWORD=sevenpwd;\r\n";

// Each test gets a fresh fixture, so no file, register entry or scripted answer carries over from
// one test to another.
class DeviceDatabaseTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // The unit the write has just configured, as the record holds it after validation.
    void configure(int number, const QString &password) {
        // Edit1 ends up in the file as PERIODWR and Edit2 as PERIODSEND. The phone, PIN, APN and
        // USSD fields are left out on purpose: the merge tests expect the file's own values for
        // them to survive a save.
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
    // Must stay below the three objects it is given: members are built in this order and destroyed
    // in reverse, so they outlive it.
    DeviceDatabase db{record, status, prompts};
};

TEST_F(DeviceDatabaseTest, OpeningAnExistingDatabaseLoadsItAndNamesIt) {
    writeBytes(path("units.qvx"), kTwoUnits);
    QStringList captions;
    QObject::connect(&db, &DeviceDatabase::captionChanged, [&](const QString &c) { captions << c; });
    EXPECT_EQ(db.caption(), "...");

    prompts.openAnswers = {path("units")}; // typed without extension
    db.OpenClick();
    EXPECT_EQ(db.DatabasePath(), path("units.qvx"));
    // The whole list is compared, so a second caption signal for the same opening would fail here
    // too.
    EXPECT_EQ(captions, QStringList{"units.qvx"});
    EXPECT_EQ(status.text(), "Файл units.qvx открыт");
    EXPECT_EQ(db.deviceRegister().count(), 2);
    ASSERT_EQ(prompts.openDialogs.size(), 1u);
    EXPECT_EQ(prompts.openDialogs[0].defaultExtension, "qvx");
    EXPECT_EQ(prompts.openDialogs[0].filter, "Quorvatex db (*.qvx)");
}

TEST_F(DeviceDatabaseTest, ANameThatDoesNotExistStartsANewDatabaseOnlyOnTheNextSave) {
    writeBytes(path("units.qvx"), kTwoUnits);
    // Answers are used up in order, one for each dialog: the first click opens units.qvx, the
    // second names new.qvx. A dialog with no answer left counts as cancelled.
    prompts.openAnswers = {path("units.qvx"), path("new")};
    db.OpenClick();
    db.OpenClick();
    EXPECT_EQ(db.DatabasePath(), path("new.qvx"));
    EXPECT_EQ(db.caption(), "new.qvx");
    EXPECT_EQ(status.text(), "Создан новый файл");
    // The two units of units.qvx must be gone from the register, or the next save would carry them
    // into new.qvx.
    EXPECT_EQ(db.deviceRegister().count(), 0);
    EXPECT_FALSE(QFile::exists(path("new.qvx")));

    configure(5, "abcdefgh");
    EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_EQ(status.text(), "Файл new.qvx успешно сохранён");
    EXPECT_TRUE(readBytes(path("new.qvx")).contains("00005:\tPASSWORD=abcdefgh;"));
    // The line end right after the password proves that the companion holds no further field of
    // the unit.
    EXPECT_TRUE(readBytes(path("new-srv.qvx")).contains("00005:\tPASSWORD=abcdefgh;\r\n"));
}

// A file that exists but cannot be read never becomes the database in use, and is never written.
TEST_F(DeviceDatabaseTest, AnUnreadableFileKeepsTheDatabaseInUse) {
    writeBytes(path("units.qvx"), kTwoUnits);
    writeBytes(path("header.qvx"), "Something else\r\n");
    writeBytes(path("count.qvx"), "Quorvatex database 1.3\r\nmany\r\n");
    QDir(dir.path()).mkdir("folder.qvx");
    // One case for each stage of reading: the header line, the record count, and opening the file
    // at all, which fails for a folder.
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
        // A failed read must leave the register alone as well as the path; otherwise the next save
        // would work from a lost or half-read list.
        EXPECT_EQ(db.deviceRegister().count(), 2);
    }
    configure(9, "ninenine");
    EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_EQ(readBytes(path("header.qvx")), "Something else\r\n");
    // Two units loaded plus unit 9 make three, so the save went to units.qvx with its earlier
    // units still there.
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

    // Opening a.qvx and then naming b.qvx in the save dialog makes the two dialogs remember
    // different files. That is what lets the cancelled dialog below show which of the names it
    // takes.
    prompts.openAnswers = {path("a.qvx")};
    db.OpenClick();
    prompts.saveAnswers = {path("b.qvx")};
    db.SaveAsClick();
    EXPECT_EQ(db.DatabasePath(), path("b.qvx"));
    EXPECT_FALSE(QFile::exists(path("b-srv.qvx"))); // naming writes nothing

    db.OpenClick(); // cancelled: the open dialog still holds a.qvx
    EXPECT_EQ(prompts.openDialogs.back().fileName, path("a.qvx"));
    // Cancelling is not a no-op here: the name the dialog holds is opened as if chosen, so the
    // database in use goes from b.qvx back to a.qvx.
    EXPECT_EQ(db.DatabasePath(), path("a.qvx"));
    EXPECT_EQ(status.text(), "Файл a.qvx открыт");
}

TEST_F(DeviceDatabaseTest, StartUpOpensTheRememberedDatabase) {
    writeBytes(path("units.qvx"), kTwoUnits);
    // Given without its extension, which is added as it is for a name typed in the dialog.
    db.setRememberedDatabase(path("units"));
    db.OpenLastClick();
    EXPECT_TRUE(prompts.openDialogs.empty());
    EXPECT_EQ(db.DatabasePath(), path("units.qvx"));
    EXPECT_EQ(db.caption(), "units.qvx");
    EXPECT_EQ(status.text(), "Файл units.qvx открыт");
}

TEST_F(DeviceDatabaseTest, StartUpWithoutADatabaseAsksForOne) {
    // An explicit cancel. With no name held by the dialog and none remembered, there is nothing to
    // fall back on.
    prompts.openAnswers = {std::nullopt};
    db.setRememberedDatabase("");
    db.OpenLastClick();
    EXPECT_EQ(prompts.openDialogs.size(), 1u);
    EXPECT_EQ(status.text(), "Файл не открыт");
    EXPECT_EQ(db.caption(), "...");
    EXPECT_EQ(db.rememberedDatabase(), "");
}

TEST_F(DeviceDatabaseTest, ALockedDatabaseAtStartUpIsNeitherUsedNorForgotten) {
    // A header cut short stands for a file that can't be read at this moment.
    writeBytes(path("units.qvx"), "Quorvatex");
    db.setRememberedDatabase(path("units.qvx"));
    db.OpenLastClick();
    EXPECT_EQ(status.text(), "Ошибка чтения заголовка");
    // The path is empty while the caption and the remembered name still show units.qvx. The empty
    // path keeps saves away from the file, and the remembered name lets a later start try it
    // again.
    EXPECT_EQ(db.DatabasePath(), "");
    EXPECT_EQ(db.caption(), "units.qvx");
    EXPECT_EQ(db.rememberedDatabase(), path("units.qvx"));
    // The failure stays in sight under whatever the next operations show.
    const QString note = "Файл units.qvx не открыт: Ошибка чтения заголовка";
    EXPECT_EQ(status.note(), note);
    status.show("Данные успешно считаны из устройства", CommandInfo::Colour::Black);
    EXPECT_EQ(status.note(), note);
    // A new note goes above the start-up failure instead of replacing it, with a line break
    // between them.
    status.showNote("NOT_OK");
    EXPECT_EQ(status.note(), "NOT_OK\n" + note);

    // The next write asks where to save instead of overwriting the file it could not read; once a
    // database is saved, the note goes.
    configure(3, "abcdefgh");
    // Used because no database is in use, so recording the unit brings up the save dialog.
    prompts.saveAnswers = {path("other.qvx")};
    EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_EQ(readBytes(path("units.qvx")), "Quorvatex");
    EXPECT_EQ(db.rememberedDatabase(), path("other.qvx"));
    EXPECT_EQ(db.caption(), "other.qvx");
    EXPECT_EQ(status.note(), "");
}

TEST_F(DeviceDatabaseTest, OpeningADatabaseTakesTheStartUpFailureBack) {
    db.setRememberedDatabase(path("folder.qvx"));
    // The folder has to exist before OpenLastClick: a missing name would start a new database
    // instead of failing.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.qvx"));
    db.OpenLastClick();
    EXPECT_EQ(status.note(), "Файл folder.qvx не открыт: Ошибка открытия файла");
    writeBytes(path("units.qvx"), kTwoUnits);
    prompts.openAnswers = {path("units.qvx")};
    db.OpenClick();
    EXPECT_EQ(status.text(), "Файл units.qvx открыт");
    EXPECT_EQ(status.note(), "");
}

// "Сохранить как..." onto a database that exists keeps its units: the file's units in their order,
// then the register's, replacing those with the same number, the mobile-network fields of the
// file kept where the register has none. The file's other lines go back as they were.
TEST_F(DeviceDatabaseTest, SavingOntoAnExistingDatabaseMergesWithIt) {
    // Unit 1 has only a password here, so its other fields have no value when it is later written
    // to another file.
    writeBytes(path("mine.qvx"), "Quorvatex database 1.3\r\n1 records\r\n00001:\tPASSWORD=oneoneon;\r\n");
    prompts.openAnswers = {path("mine.qvx")};
    db.OpenClick();
    writeBytes(path("fleet.qvx"), kTwoUnits);
    prompts.saveAnswers = {path("fleet.qvx")};
    db.SaveAsClick();
    EXPECT_EQ(db.DatabasePath(), path("fleet.qvx"));
    EXPECT_EQ(readBytes(path("fleet.qvx")), kTwoUnits) << "naming a database writes nothing";

    // Unit 42 is in fleet.qvx but not in the register, which came from mine.qvx. Its phone, PIN,
    // APN and USSD values can therefore only come from the file during the merge.
    configure(42, "second.2");
    ASSERT_EQ(db.recordUnitCallback()(), std::nullopt);
    configure(5, "fivefive");
    ASSERT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_EQ(status.text(), "Файл fleet.qvx успешно сохранён");
    // What follows the password of unit 1, from its closing semicolon on. A unit that comes from
    // the register is written with all its fields, periods as 0 and texts empty, while unit 7,
    // known only from the file, keeps its short line.
    const QByteArray empty = ";\tTELNUM=;\tPIN=;\tPERIODWR=0;\tPERIODSEND=0;\tAPNAPN=;\tAPNUSR=;\tAPNPWD=;"
                             "\tIP=;\tPORT=;\tUSSD=\r\n";
    // Order of the result: 42 and 7 keep their places from the file, 1 follows from the register,
    // and 5 was recorded last. That makes four records, with 42 replaced where it stood and not
    // added again.
    EXPECT_EQ(
        readBytes(path("fleet.qvx")),
        QByteArray("Quorvatex database 1.3\r\n4 records\r\n"
                   "00042:\tPASSWORD=second.2;\tTELNUM=+7900;\tPIN=1234;\tPERIODWR=10;\tPERIODSEND=300;"
                   "\tAPNAPN=internet;\tAPNUSR=u;\tAPNPWD=p;\tIP=10.20.30.40;\tPORT=2225;\tUSSD=*100#\r\n"
                   "00007:\tPASSWORD=sevenpwd;\r\n"
                   "00001:\tPASSWORD=oneoneon") +
            empty +
            "00005:\tPASSWORD=fivefive;\tTELNUM=;\tPIN=;\tPERIODWR=10;\tPERIODSEND=300;\tAPNAPN=;"
            "\tAPNUSR=;\tAPNPWD=;\tIP=10.20.30.40;\tPORT=2225;\tUSSD=\r\n");
    EXPECT_EQ(readBytes(path("fleet-srv.qvx")), QByteArray("Quorvatex database 1.3\r\n4 records\r\n"
                                                           "00042:\tPASSWORD=second.2;\r\n"
                                                           "00007:\tPASSWORD=sevenpwd;\r\n"
                                                           "00001:\tPASSWORD=oneoneon;\r\n"
                                                           "00005:\tPASSWORD=fivefive;\r\n"));
    // The database left behind is not touched, although its unit 1 was copied into fleet.qvx.
    EXPECT_EQ(readBytes(path("mine.qvx")),
              "Quorvatex database 1.3\r\n1 records\r\n00001:\tPASSWORD=oneoneon;\r\n");
}

// A file that exists but cannot be read as a database is never written over: not when it is
// named with "Сохранить как...", nor when the database in use turned into one meanwhile.
TEST_F(DeviceDatabaseTest, AnUnreadableFileIsNeverWrittenOver) {
    writeBytes(path("mine.qvx"), kTwoUnits);
    prompts.openAnswers = {path("mine.qvx")};
    db.OpenClick();
    writeBytes(path("notes.qvx"), "shopping list\r\n");
    prompts.saveAnswers = {path("notes.qvx")};
    db.SaveAsClick();
    EXPECT_EQ(status.text(), "Ошибка чтения заголовка");
    EXPECT_EQ(db.DatabasePath(), path("mine.qvx"));
    EXPECT_EQ(db.caption(), "mine.qvx");

    configure(3, "abcdefgh");
    ASSERT_EQ(db.recordUnitCallback()(), std::nullopt);
    EXPECT_EQ(readBytes(path("notes.qvx")), "shopping list\r\n");
    EXPECT_TRUE(readBytes(path("mine.qvx")).startsWith("Quorvatex database 1.3\r\n3 records\r\n00042:"));

    // Taken after unit 3 was saved, so a companion rewritten by the refused save would differ by
    // unit 4.
    const QByteArray companion = readBytes(path("mine-srv.qvx"));
    // The file changes behind the open database. The save has to read it again to notice that the
    // record count is no number.
    writeBytes(path("mine.qvx"), "Quorvatex database 1.3\r\nmany records\r\n");
    configure(4, "abcdefgh");
    EXPECT_EQ(db.recordUnitCallback()(), "Файл mine.qvx не сохранён: Ошибка считывания числа записей");
    EXPECT_EQ(status.text(), "Файл mine.qvx не сохранён: Ошибка считывания числа записей");
    EXPECT_EQ(readBytes(path("mine.qvx")), "Quorvatex database 1.3\r\nmany records\r\n");
    // The refusal comes before either file is written, so the database and its companion can't
    // drift apart.
    EXPECT_EQ(readBytes(path("mine-srv.qvx")), companion);
    // FindEntry gives the unit's position in the register; zero or more means it is there.
    EXPECT_GE(db.deviceRegister().FindEntry(4), 0) << "the unit waits for the next save";
}

TEST_F(DeviceDatabaseTest, ARewrittenUnitKeepsItsPlaceAndTheFieldsOtherToolsFill) {
    writeBytes(path("units.qvx"), kTwoUnits);
    prompts.openAnswers = {path("units.qvx")};
    db.OpenClick();

    // Saved twice under one number, so the second save meets a line this program wrote itself. The
    // count must stay at 2 and the phone, PIN, APN and USSD values must survive both rounds.
    configure(42, "first..1");
    ASSERT_EQ(db.recordUnitCallback()(), std::nullopt);
    configure(42, "second.2");
    ASSERT_EQ(db.recordUnitCallback()(), std::nullopt);

    EXPECT_EQ(
        readBytes(path("units.qvx")),
        QByteArray("Quorvatex database 1.3\r\n2 records\r\n"
                   "00042:\tPASSWORD=second.2;\tTELNUM=+7900;\tPIN=1234;\tPERIODWR=10;\tPERIODSEND=300;"
                   "\tAPNAPN=internet;\tAPNUSR=u;\tAPNPWD=p;\tIP=10.20.30.40;\tPORT=2225;\tUSSD=*100#\r\n"
                   "00007:\tPASSWORD=sevenpwd;\r\n"));
    EXPECT_EQ(readBytes(path("units-srv.qvx")), QByteArray("Quorvatex database 1.3\r\n2 records\r\n"
                                                           "00042:\tPASSWORD=second.2;\r\n"
                                                           "00007:\tPASSWORD=sevenpwd;\r\n"));
}

TEST_F(DeviceDatabaseTest, AFailedSaveIsReportedAndTheUnitWaitsForTheNextSave) {
    // No database chosen and the save dialog cancelled.
    configure(11, "abcdefgh");
    // With no answer scripted the save dialog counts as cancelled, and the failure comes back as
    // the callback's result.
    EXPECT_EQ(db.recordUnitCallback()(), "Ошибка сохранения файла");
    ASSERT_EQ(prompts.saveDialogs.size(), 1u);
    // No overwrite question is asked, since saving onto an existing database merges with it and
    // doesn't replace it.
    EXPECT_FALSE(prompts.saveDialogs[0].confirmOverwrite);
    // Position 0, the first entry: the unit entered the register although nothing was saved.
    EXPECT_EQ(db.deviceRegister().FindEntry(11), 0);

    // A folder that does not exist.
    prompts.saveAnswers = {path("gone/units.qvx")};
    configure(12, "abcdefgh");
    const QString gone = "Ошибка сохранения файла units.qvx: нет такого файла или папки";
    EXPECT_EQ(db.recordUnitCallback()(), gone);
    EXPECT_EQ(status.text(), gone);

    // Named properly: both units reach the file.
    prompts.saveAnswers = {path("units.qvx")};
    db.SaveAsClick();
    configure(13, "abcdefgh");
    EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
    // Units 11 and 12 from the two failed saves and 13 from this one make three, in the order they
    // were recorded.
    EXPECT_TRUE(readBytes(path("units.qvx")).startsWith("Quorvatex database 1.3\r\n3 records\r\n00011:"));
}

TEST_F(DeviceDatabaseTest, AUnitNumberThatIsNoNumberIsAConversionError) {
    prompts.saveAnswers = {path("units.qvx")};
    db.SaveAsClick();
    configure(5, "abcdefgh");
    // Has to come after configure(), which sets a valid unit number.
    record.showNoUnit();
    // Called directly, not through the callback, to check the exception itself. The empty register
    // afterwards shows that a unit without a number leaves no entry behind for a later save.
    EXPECT_THROW(db.RecordConfiguredUnit(), ConversionError);
    EXPECT_EQ(db.deviceRegister().count(), 0);
}

} // namespace
