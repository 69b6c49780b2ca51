// The write and its check as the engineer sees them: no success before the unit is proved, a check
// that can be stopped, a close that waits for it and says so, and the reason for the database
// dialog.
#include "app/demo_panel.h"
#include "config/verified_write.h"
#include "config/write_settings.h"
#include "detect_window_fixture.h"
#include "record/operation_steps.h"
#include "sim/sample_unit.h"

#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>

namespace {

class WriteCheckWindowTest : public DetectWindowTest {
public:
    // A started window on a configured unit of firmware 1.01, the database chosen, the check on.
    VirtualUnit &startWithUnit(const QByteArray &firmware = "1.01") {
        VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
        LoadSampleConfiguration(unit);
        unit.firmwareVersion = firmware;
        start();
        form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
        form->record().setFlag(Field::VerifyBox, true);
        prompts->saveAnswers = {dir.filePath("fleet.qvx")};
        click("SaveAs");
        unit.clearLog();
        return unit;
    }
    // The write runs until the check's first query of an input waits for its answer once: the
    // unit stands at the gate in the middle of the read-back.
    void writeUntilTheCheck(VirtualUnit &unit) {
        unit.setFault("GSM_GET_SMS", Fault::NoReply, 1);
        gate.closeWhen([&unit] {
            const QList<QByteArray> sent = unit.textRequests();
            return std::any_of(sent.begin(), sent.end(),
                               [](const QByteArray &r) { return r.startsWith("GSM_GET_SMS"); });
        });
        QTest::mouseClick(w<QAbstractButton>("Button5"), Qt::LeftButton);
        ASSERT_TRUE(gate.waitAtGate()) << form->commandInfo().text().toStdString();
        QCoreApplication::processEvents();
    }
    // Between rounds of a test: the last round's unit goes, the next one is a fresh unit.
    void unplugAll() {
        for (int i = 0; i < driver.deviceCount(); ++i)
            driver.setPlugged(i, false);
    }
    void pressEscape() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &press);
    }
    QProgressBar *bar() const { return w<QProgressBar>("OperationProgress"); }
    QPushButton *cancelButton() const { return w<QPushButton>("CancelOperation"); }
    bool sentAll(const VirtualUnit &unit) const {
        return unit.countOf("FL_CHANGE_NDIST,1$") + unit.countOf("FL_CHANGE_NDIST,0$") == 1;
    }
};

// While the unit is read back the status line says so in black, the bar goes on past the write's
// steps, and the check may be stopped; the success text comes only once the unit is proved.
TEST_F(WriteCheckWindowTest, SuccessShowsOnlyOnceTheCheckHasPassed) {
    VirtualUnit &unit = startWithUnit();
    const int writeSteps = 1 + 27; // the debug log, then every set command
    writeUntilTheCheck(unit);

    ASSERT_TRUE(sentAll(unit));
    EXPECT_EQ(form->commandInfo().text(), "Проверка записанного...");
    EXPECT_FALSE(form->commandInfo().isRed());
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_GE(bar()->value(), writeSteps) << "the check's steps follow the write's";
    EXPECT_LT(bar()->value(), bar()->maximum()) << "the bar is not full while the check runs";
    EXPECT_TRUE(cancelButton()->isEnabled()) << "the check may be stopped";
    gate.open();
    settle();

    EXPECT_EQ(form->commandInfo().text(), "Данные успешно записаны в устройство");
    EXPECT_FALSE(form->commandInfo().isRed());
}

// On both paths the success text is the last the status line shows, never before the check.
TEST_F(WriteCheckWindowTest, NoSuccessTextBeforeTheCheckOnEitherPath) {
    for (const QByteArray firmware : {"1.01", "1.02"}) {
        SCOPED_TRACE(firmware.toStdString());
        form.reset();
        unplugAll();
        startWithUnit(firmware);
        QStringList shown;
        QObject::connect(&form->commandInfo(), &CommandInfo::changed, form.get(),
                         [&] { shown.append(form->commandInfo().text()); });
        click("Button5");
        shown.removeDuplicates();
        ASSERT_GE(shown.size(), 2) << shown.join(" | ").toStdString();
        EXPECT_EQ(shown.indexOf("Данные успешно записаны в устройство"), shown.size() - 1)
            << shown.join(" | ").toStdString();
        EXPECT_EQ(shown[shown.size() - 2], "Проверка записанного...");
    }
}

// Escape (or "Отмена") during the check ends the check only: the settings are written and in the
// database, and the status line says the check was stopped.
TEST_F(WriteCheckWindowTest, EscapeStopsTheCheckOnly) {
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton);
        form.reset();
        unplugAll();
        VirtualUnit &unit = startWithUnit();
        writeUntilTheCheck(unit);
        if (byButton)
            cancelButton()->click();
        else
            pressEscape();
        gate.open();
        settle();

        EXPECT_EQ(form->commandInfo().text(), "Данные записаны, проверка остановлена");
        EXPECT_TRUE(form->commandInfo().isRed());
        EXPECT_TRUE(sentAll(unit));
        EXPECT_EQ(unit.countOf("GSM_GET_SMS,2$"), 0) << "nothing asked after the step under way";
        QFile db(dir.filePath("fleet.qvx"));
        ASSERT_TRUE(db.open(QIODevice::ReadOnly));
        const QByteArray saved = db.readAll();
        EXPECT_TRUE(saved.contains("00123:")) << "recorded: the unit holds the new settings\n"
                                              << saved.toStdString();
        EXPECT_FALSE(driver.isOpen(0));
    }
}

// Closing during the check says the window waits; the window closes when the check has passed, or
// at once once Escape stopped it; a check that fails keeps the window open with its red text.
TEST_F(WriteCheckWindowTest, ClosingDuringTheCheckWaitsSaysSoAndKeepsAFailureInSight) {
    enum class Then { Passes, Escape, Fails };
    for (const Then then : {Then::Passes, Then::Escape, Then::Fails}) {
        SCOPED_TRACE(int(then));
        form.reset();
        unplugAll();
        VirtualUnit &unit = startWithUnit();
        if (then == Then::Fails) {
            form->record().setText(Field::Edit1, QStringLiteral("45"));
            unit.setFault("FL_SET_RATE", Fault::Ignored);
        }
        writeUntilTheCheck(unit);

        EXPECT_FALSE(form->close());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->commandInfo().note().contains(QStringLiteral("Окно закроется после проверки")))
            << form->commandInfo().note().toStdString();
        EXPECT_TRUE(form->operations().isRunning()) << "the close does not stop the check";
        EXPECT_TRUE(cancelButton()->isEnabled());
        if (then == Then::Escape)
            pressEscape();
        gate.open();
        settle();
        QCoreApplication::processEvents();

        EXPECT_EQ(form->isVisible(), then == Then::Fails);
        EXPECT_FALSE(form->commandInfo().note().contains(QStringLiteral("Окно закроется")))
            << "the waiting note is gone";
        if (then == Then::Fails) {
            EXPECT_TRUE(form->commandInfo().isRed());
            EXPECT_TRUE(form->commandInfo().text().startsWith(QStringLiteral("Устройство хранит не то")));
            EXPECT_TRUE(form->close()) << "a second close closes";
        }
    }
}

// Closing while the settings are being sent waits for the write and its check, and says so.
TEST_F(WriteCheckWindowTest, ClosingWhileSettingsAreSentWaitsForTheWriteAndItsCheck) {
    VirtualUnit &unit = startWithUnit();
    unit.setFault("GSM_SET_SMS,1", Fault::NoReply, 1);
    gate.closeAtPause(1);
    QTest::mouseClick(w<QAbstractButton>("Button5"), Qt::LeftButton);
    ASSERT_TRUE(gate.waitAtGate());
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->commandInfo().note().contains(QStringLiteral("Окно закроется"))) << "said";
    gate.open();
    settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(sentAll(unit));
    EXPECT_GT(unit.countOf("GSM_GET_SMS,4$"), 0) << "checked before closing";
}

// Without a database, the status line says why the save dialog opens before it does.
TEST_F(WriteCheckWindowTest, TheDatabaseDialogSaysWhatItIsFor) {
    VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
    LoadSampleConfiguration(unit);
    start();
    form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
    QString shownAtDialog;
    prompts->onSave = [&] { shownAtDialog = form->commandInfo().text(); };
    click("Button5");
    ASSERT_EQ(prompts->saveDialogs.size(), 1u);
    EXPECT_EQ(shownAtDialog, QStringLiteral("Выберите файл базы устройств для устройства 00123"));
}

// The demo's box for a unit that ignores a setting shows the check's red text without a test.
TEST_F(WriteCheckWindowTest, TheDemosIgnoringUnitShowsTheRedText) {
    VirtualUnit &unit = startWithUnit();
    auto *panel = new DemoPanel(
        driver, [] {}, -1, 0, form.get()); // drives device 0, unplugged
    driver.setPlugged(0, true);
    auto *box = panel->findChild<QCheckBox *>(QStringLiteral("IgnoresASetting"));
    ASSERT_NE(box, nullptr);
    for (const QByteArray firmware : {"1.01", "1.02"}) {
        SCOPED_TRACE(firmware.toStdString());
        unit.firmwareVersion = firmware;
        click("Button1");
        box->setChecked(true);
        form->record().setText(Field::Edit1, QString::number(unit.settings.rate + 15));
        click("Button5");
        EXPECT_TRUE(form->commandInfo().isRed());
        EXPECT_TRUE(
            form->commandInfo().text().startsWith(QStringLiteral("Устройство хранит не то, что записано: ")))
            << form->commandInfo().text().toStdString();

        box->setChecked(false);
        click("Button5");
        EXPECT_EQ(form->commandInfo().text(), "Данные успешно записаны в устройство");
    }
}

} // namespace
