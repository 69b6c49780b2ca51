/*
 * Checks that a database's companion, the file with "-srv" before its extension, can't become the
 * database in use. The name rule is tested first on bare paths. Then a DeviceDatabase with
 * scripted dialogs is offered fleet-srv.qvx through the open dialog, the save dialog and the
 * remembered name. After a refusal in a dialog, a unit is saved to show that fleet.qvx still takes
 * the writes.
 */
#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "registry/device_register.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray kDatabase = "Quorvatex database 1.3\r\n1 records\r\n"
                             "00042:\tPASSWORD=old42old;\tTELNUM=;\tPIN=;\tPERIODWR=5;\tPERIODSEND=120;"
                             "\tAPNAPN=;\tAPNUSR=;\tAPNPWD=;\tIP=1.1.1.1;\tPORT=1;\tUSSD=\r\n";
// Same header and unit as kDatabase, with the password as its one field.
const QByteArray kCompanion = "Quorvatex database 1.3\r\n1 records\r\n00042:\tPASSWORD=old42old;\r\n";

// "-srv" counts only directly before a final ".qvx", in either case of letters. The result is
// written with a lower-case extension, so units-SRV.QVX gives units.qvx.
TEST(DatabaseOfCompanion, NamesTheDatabaseBesideIt) {
    EXPECT_EQ(DatabaseOfCompanion("/d/fleet-srv.qvx"), QString("/d/fleet.qvx"));
    EXPECT_EQ(DatabaseOfCompanion("C:\\Data\\units-SRV.QVX"), QString("C:\\Data\\units.qvx"));
    EXPECT_EQ(DatabaseOfCompanion("/d/fleet.qvx"), std::nullopt);
    EXPECT_EQ(DatabaseOfCompanion("/d/fleet-srv.qvx.bak"), std::nullopt);
    EXPECT_EQ(DatabaseOfCompanion("/d/fleet-srvx.qvx"), std::nullopt);
    EXPECT_EQ(DatabaseOfCompanion("/d-srv.qvx/fleet.qvx"), std::nullopt); // a folder's name
    // Every database's companion is known as one.
    for (const char *database : {"/d/fleet.qvx", "/d/a.b.qvx", "/d/units", "/d/x-srv.qvx"})
        EXPECT_TRUE(DatabaseOfCompanion(CompanionPath(database)).has_value()) << database;
}

// The companion is refused as the database whichever way it comes in: the database in use stays,
// the text names the database the companion belongs to, and a later save makes no companion of the
// companion nor turns it into a whole database.
TEST(CompanionRefused, WhicheverWayItIsNamed) {
    enum class Way { OpenDialog, SaveAsDialog, StartUp };
    struct Case {
        const char *name;
        Way way;
        bool companionExists;
    };
    const Case cases[] = {
        {"Открыть..., the companion on disk", Way::OpenDialog, true},
        {"Открыть..., a companion name not yet on disk", Way::OpenDialog, false},
        {"Сохранить как...", Way::SaveAsDialog, true},
        {"remembered by the settings file", Way::StartUp, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString database = dir.filePath("fleet.qvx");
        const QString companion = dir.filePath("fleet-srv.qvx");
        writeBytes(database, kDatabase);
        if (c.companionExists)
            writeBytes(companion, kCompanion);

        ConfigRecord record;
        CommandInfo status;
        ScriptedPrompts prompts;
        DeviceDatabase db(record, status, prompts);
        // The dialogs need a database already in use, to show that the refusal leaves it in place.
        // At start-up nothing has been opened yet, so the path expected below is empty.
        if (c.way != Way::StartUp) {
            db.setRememberedDatabase(database);
            db.OpenLastClick();
            ASSERT_EQ(db.DatabasePath(), database);
        }
        switch (c.way) {
        case Way::OpenDialog:
            prompts.openAnswers = {companion};
            db.OpenClick();
            break;
        case Way::SaveAsDialog:
            prompts.saveAnswers = {companion};
            db.SaveAsClick();
            break;
        case Way::StartUp:
            db.setRememberedDatabase(companion);
            db.OpenLastClick();
            break;
        }
        EXPECT_EQ(
            status.text(),
            "fleet-srv.qvx - файл -srv базы устройств fleet.qvx, а не база устройств: откройте fleet.qvx");
        EXPECT_TRUE(status.isRed());
        EXPECT_EQ(db.DatabasePath(), c.way == Way::StartUp ? QString() : database);

        // Start-up is left out because no database is in use there, and a save would ask for a
        // name first.
        if (c.way != Way::StartUp) {
            record.showUnitNumber(7);
            record.setText(Field::edPassword, "seven007");
            // The first call fetches the callback, the second runs it; nullopt means the unit was
            // saved.
            EXPECT_EQ(db.recordUnitCallback()(), std::nullopt);
            EXPECT_TRUE(readBytes(database).contains("00007:"));
        }
        // A save that took fleet-srv.qvx for the database would have left this file as its
        // companion.
        EXPECT_FALSE(QFile::exists(dir.filePath("fleet-srv-srv.qvx")));
        // Bytes are compared only where no save followed. After the dialogs, saving unit 7 to
        // fleet.qvx rewrites fleet-srv.qvx as its proper companion.
        if (c.companionExists && c.way == Way::StartUp) {
            EXPECT_EQ(readBytes(companion), kCompanion);
        }
    }
}

} // namespace
