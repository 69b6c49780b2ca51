// What the write button does over what the window could not learn from the unit: a read that missed
// settings is asked about before it is written over, a unit whose firmware is unknown is not
// written at all, and a check that refutes the write leaves in the database what the unit holds.
#include "config/verified_write.h"
#include "detect_window_fixture.h"
#include "sim/sample_unit.h"
#include "station/batch.h"
#include "tests/support/file_bytes.h"

#include <QFile>

namespace {

class WriteGuardsWindowTest : public DetectWindowTest {
public:
    void chooseDatabase() {
        prompts->saveAnswers = {dir.filePath("fleet.qvx")};
        click("SaveAs");
    }
};

// The four input queries unanswered: the read ends with its red list, and the write asks before it
// puts the window's own input values into the unit; "no" (the default) sends nothing.
TEST_F(WriteGuardsWindowTest, AWriteOverAPartialReadAsksFirst) {
    struct Case {
        const char *name;
        Prompts::Answer answer;
        bool written;
    };
    const Case cases[] = {
        {"answered no", Prompts::Answer::No, false},
        {"answered yes", Prompts::Answer::Yes, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        for (int i = 0; i < driver.deviceCount(); ++i)
            driver.setPlugged(i, false);
        VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
        LoadSampleConfiguration(unit);
        unit.firmwareVersion = "1.01";
        unit.setFault("GSM_GET_SMS", Fault::NoReply);
        start();
        ASSERT_TRUE(form->commandInfo().note().contains("Ошибка чтения способа записи 2"))
            << form->commandInfo().wholeText().toStdString();
        ASSERT_TRUE(button5());
        chooseDatabase();
        form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
        unit.clearFaults();
        unit.clearLog();
        prompts->messages.clear();
        prompts->confirm = c.answer;

        click("Button5");
        ASSERT_EQ(prompts->messages.size(), 1u);
        const ScriptedPrompts::Shown &asked = prompts->messages[0];
        EXPECT_EQ(asked.buttons, Prompts::Buttons::YesNoDefaultNo);
        EXPECT_TRUE(
            asked.text.startsWith("Настройки устройства считаны не полностью: Ошибка чтения способа записи"))
            << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains("Ошибка чтения способа записи 4"));
        EXPECT_TRUE(asked.text.endsWith(". Записать всё равно?"));
        EXPECT_EQ(unit.countOf("FL_CHANGE_NDIST,1$") + unit.countOf("FL_CHANGE_NDIST,0$"), c.written ? 1 : 0);
        if (!c.written) {
            EXPECT_TRUE(unit.textRequests().isEmpty()) << "nothing reaches the unit";
            continue;
        }
        // Written: the unit holds the window's settings now, and the next write does not ask.
        prompts->messages.clear();
        click("Button5");
        EXPECT_TRUE(prompts->messages.empty());
    }
}

// A read that brought everything in, and one with "do not read" (the window's settings are what the
// engineer means to write), ask nothing.
TEST_F(WriteGuardsWindowTest, AWholeReadAsksNothing) {
    for (const bool unread : {false, true}) {
        SCOPED_TRACE(unread);
        form.reset();
        for (int i = 0; i < driver.deviceCount(); ++i)
            driver.setPlugged(i, false);
        VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
        LoadSampleConfiguration(unit);
        unit.firmwareVersion = "1.01";
        writeBytes(iniPath(), unread ? "[MISC]\nUnRead=1\n" : "[MISC]\nUnRead=0\n");
        start();
        chooseDatabase();
        form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
        prompts->messages.clear();
        click("Button5");
        EXPECT_TRUE(prompts->messages.empty());
        EXPECT_EQ(unit.countOf("FL_CHANGE_NDIST,1$") + unit.countOf("FL_CHANGE_NDIST,0$"), 1);
    }
}

// "Установить" stays as it was when the automatic read fails (and is on before the first detection);
// a write that cannot know the unit's firmware says so in red and sends nothing.
TEST_F(WriteGuardsWindowTest, AWriteWithoutTheFirmwareSendsNothing) {
    struct Case {
        const char *name;
        bool previousUnit; // a unit of 1.02 was read before the silent one came
    };
    for (const Case &c :
         {Case{"the first unit never answers", false}, Case{"a new unit never answers", true}}) {
        SCOPED_TRACE(c.name);
        form.reset();
        for (int i = 0; i < driver.deviceCount(); ++i)
            driver.setPlugged(i, false);
        if (c.previousUnit) {
            driver.addDevice("Quorvatex", "00123").firmwareVersion = "1.02";
            start();
            ASSERT_EQ(form->record().FirmwareVersion(), 102);
            driver.setPlugged(driver.deviceCount() - 1, false);
            driver.addDevice("Quorvatex", "00777").setFault("*", Fault::NoReply);
            form->deviceChanged();
            settle();
        } else {
            driver.addDevice("Quorvatex", "00777").setFault("*", Fault::NoReply);
            create();
            EXPECT_TRUE(button5()) << "before the first detection";
            form->show();
            QCoreApplication::processEvents();
            settle();
        }
        VirtualUnit &silent = driver.unit(driver.deviceCount() - 1);
        EXPECT_EQ(field(Field::SerNum), QStringLiteral("00777"));
        EXPECT_EQ(form->record().FirmwareVersion(), 0);
        EXPECT_TRUE(button5()) << "as it was";

        silent.clearLog();
        click("Button5");
        EXPECT_EQ(form->commandInfo().text(),
                  "Версия прошивки устройства не известна: сначала считайте настройки, ничего не записано");
        EXPECT_TRUE(form->commandInfo().isRed());
        EXPECT_TRUE(silent.requests().isEmpty()) << "nothing reaches the unit";

        // Once the unit answers a read, it is written.
        silent.clearFaults();
        click("Button1");
        EXPECT_EQ(form->record().FirmwareVersion(), 101);
    }
}

// The unit keeps its old recording period: the check says so in red, the window says the unit was
// entered into the database, and the entry holds the period the unit was proved to hold.
TEST_F(WriteGuardsWindowTest, ARefutedWriteEntersWhatTheUnitHolds) {
    for (const QByteArray &firmware : {QByteArray("1.01"), QByteArray("1.02")}) {
        SCOPED_TRACE(firmware.constData());
        form.reset();
        for (int i = 0; i < driver.deviceCount(); ++i)
            driver.setPlugged(i, false);
        QFile::remove(dir.filePath("fleet.qvx"));
        VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
        LoadSampleConfiguration(unit);
        unit.firmwareVersion = firmware;
        start();
        ASSERT_EQ(form->record().text(Field::Edit1), "30");
        chooseDatabase();
        form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
        form->record().setFlag(Field::VerifyBox, true);
        form->record().setText(Field::Edit1, QStringLiteral("77"));
        if (firmware == "1.01")
            unit.setFault("FL_SET_RATE", Fault::Ignored);
        else
            unit.setFrameFault(128, Fault::Ignored); // record 0 holds the recording period

        click("Button5");
        const CommandInfo &status = form->commandInfo();
        EXPECT_TRUE(status.isRed());
        EXPECT_TRUE(status.text().startsWith("Устройство хранит не то, что записано: "))
            << status.text().toStdString();
        EXPECT_TRUE(status.note().contains(VerifyTexts::recordedAsHeld())) << status.note().toStdString();
        EXPECT_EQ(form->record().text(Field::Edit1), "77") << "the window keeps what was written";
        const QByteArray database = readBytes(dir.filePath("fleet.qvx"));
        EXPECT_TRUE(database.contains("00123:\tPASSWORD=ABCD1234;")) << database.constData();
        EXPECT_TRUE(database.contains("\tPERIODWR=30;")) << database.constData();
        EXPECT_FALSE(database.contains("\tPERIODWR=77;"));
    }
}

// A check that could not read the unit back says that the unit was entered all the same, in the
// station's words.
TEST_F(WriteGuardsWindowTest, AnUncheckedWriteSaysTheUnitWasEntered) {
    VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
    LoadSampleConfiguration(unit);
    unit.firmwareVersion = "1.01";
    start();
    chooseDatabase();
    form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
    form->record().setFlag(Field::VerifyBox, true);
    unit.setFault("GSM_GET_CPOINT1", Fault::NoReply);
    click("Button5");
    EXPECT_TRUE(form->commandInfo().text().startsWith("Данные записаны, но не проверены"))
        << form->commandInfo().text().toStdString();
    EXPECT_TRUE(form->commandInfo().note().contains(StationTexts::recordedAnyway()));
    EXPECT_TRUE(readBytes(dir.filePath("fleet.qvx")).contains("00123:\tPASSWORD=ABCD1234;"));
}

} // namespace
