// The window while an operation runs on the worker thread: what it shows, what it locks, how the
// operation is cancelled, and closing in the middle of one.
#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "detect_window_fixture.h"
#include "record/operation_steps.h"
#include "sim/sample_unit.h"
#include "ui/hot_keys.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

class WindowOperationsTest : public DetectWindowTest {
public:
    // The inputs the window locks, as the engineer reaches them.
    bool inputsLocked() const {
        for (const char *name : {"Button1", "Button5", "Open", "SaveAs", "Edit1", "AutoIP", "WriteMethod"})
            if (w(name)->isEnabled())
                return false;
        return true;
    }
    bool inputsFree() const {
        for (const char *name : {"Button1", "Button5", "Open", "SaveAs", "Edit1", "AutoIP", "WriteMethod"})
            if (!w(name)->isEnabled())
                return false;
        return true;
    }
    QProgressBar *bar() const { return w<QProgressBar>("OperationProgress"); }
    QPushButton *cancelButton() const { return w<QPushButton>("CancelOperation"); }
    QString statusHtml() const { return w<QLabel>("CommandInfo")->text(); }
    // A click that leaves the operation it starts running.
    void startBy(const char *name) { QTest::mouseClick(w<QAbstractButton>(name), Qt::LeftButton); }
    void pressEscape() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &press);
    }
    // A started window with a unit on firmware 1.01 whose inputs' queries go unanswered: each of
    // them takes five attempts, so the read has pauses to stop at.
    VirtualUnit &startWithSlowUnit(const QByteArray &firmware = "1.01") {
        VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
        LoadSampleConfiguration(unit);
        unit.firmwareVersion = firmware;
        start();
        unit.setFault("GSM_GET_SMS", Fault::NoReply);
        unit.clearLog();
        return unit;
    }
    // A whole chunk takes no pause of its own, so the dump stops while the chunk-th one is on the
    // wire: bytes take their time there, and the link looks again while they come.
    void stopInChunk(VirtualUnit &unit, int chunk) {
        driver.setWire(WireModel{});
        gate.closeWhen([&unit, chunk] {
            const QList<QByteArray> sent = unit.textRequests();
            return std::count_if(sent.begin(), sent.end(),
                                 [](const QByteArray &r) { return r.startsWith("DEBUG_READ_LOG"); }) == chunk;
        });
    }
    void expectUnlocked(const char *how) {
        EXPECT_TRUE(inputsFree()) << how;
        EXPECT_NE(form->cursor().shape(), Qt::BusyCursor) << how;
        EXPECT_FALSE(bar()->isVisible()) << how;
        EXPECT_FALSE(cancelButton()->isVisible()) << how;
        EXPECT_FALSE(form->operations().isRunning()) << how;
        EXPECT_FALSE(driver.isOpen(0)) << how;
    }
};

// While the read waits on the unit, the window goes on: it shows the step's text, the progress and
// the busy cursor, and takes no input; a second click starts nothing.
TEST_F(WindowOperationsTest, ALongReadShowsItsStepsAndLocksTheInputs) {
    VirtualUnit &unit = startWithSlowUnit();
    form->show();
    gate.closeAtPause(2); // in the retries of the first input's query
    startBy("Button1");   // returns at once: the read runs on
    ASSERT_TRUE(gate.waitAtGate());

    EXPECT_TRUE(form->operations().isRunning());
    EXPECT_TRUE(inputsLocked());
    EXPECT_EQ(form->cursor().shape(), Qt::BusyCursor);
    // The texts of the steps done so far reached the status line and its label.
    EXPECT_EQ(form->commandInfo().text(), QStringLiteral("FL_GET_NDIST$"));
    EXPECT_TRUE(statusHtml().contains(QStringLiteral("FL_GET_NDIST$")));
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->maximum(), 25) << "version, fifteen queries, up to nine of the network module";
    EXPECT_EQ(bar()->value(), 9) << "version and eight queries done";
    EXPECT_TRUE(cancelButton()->isVisible());
    EXPECT_TRUE(cancelButton()->isEnabled());
    EXPECT_EQ(cancelButton()->text(), QStringLiteral("Отмена"));

    QTest::mouseClick(w<QAbstractButton>("Button1"), Qt::LeftButton);
    EXPECT_FALSE(form->operations().run([](OperationRunner::Context &) {})) << "one operation at a time";
    gate.open();
    settle();

    EXPECT_EQ(unit.countOf("FL_READ_VERSION$"), 1) << "the second click started nothing";
    EXPECT_EQ(form->commandInfo().text(), "Данные успешно считаны из устройства");
    EXPECT_TRUE(enabled("Button5"));
    expectUnlocked("after the read");
}

// Every way an operation ends gives the inputs back.
TEST_F(WindowOperationsTest, InputsUnlockAfterEveryEnd) {
    struct End {
        const char *name;
        std::function<void(WindowOperationsTest &, VirtualUnit &)> run;
    };
    const End ends[] = {
        {"read", [](WindowOperationsTest &t, VirtualUnit &) { t.click("Button1"); }},
        {"failed read",
         [](WindowOperationsTest &t, VirtualUnit &u) {
             u.setFault("*", Fault::NoReply);
             t.click("Button1");
             u.clearFaults();
         }},
        {"write", [](WindowOperationsTest &t, VirtualUnit &) { t.click("Button5"); }},
        {"write that throws",
         [](WindowOperationsTest &t, VirtualUnit &) {
             t.form->record().setText(Field::Edit1, QStringLiteral("abc"));
             t.click("Button5");
             t.form->record().setText(Field::Edit1, QStringLiteral("30"));
         }},
        {"cancelled dump",
         [](WindowOperationsTest &t, VirtualUnit &u) {
             u.debugLog = QByteArray(300, 'd');
             t.stopInChunk(u, 1);
             t.form->FormKeyDown(HotKey::ReadFullLog);
             ASSERT_TRUE(t.gate.waitAtGate());
             t.cancelButton()->click();
             t.gate.open();
             t.settle();
         }},
    };
    VirtualUnit &unit = driver.addDevice("Quorvatex", "00123");
    start();
    form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
    form->record().setText(Field::ip, QStringLiteral("10.0.0.5"));
    prompts->saveAnswers = {dir.filePath("fleet.qvx"), dir.filePath("log.bin")};
    for (const End &end : ends) {
        end.run(*this, unit);
        expectUnlocked(end.name);
    }
    EXPECT_TRUE(std::any_of(prompts->messages.begin(), prompts->messages.end(), [](const auto &shown) {
        return shown.text.startsWith(QStringLiteral("'abc' is not a valid integer value\n"));
    }));
}

// Escape stops a read between two steps: the link closes, what was read stays, and the status
// line says so in red.
TEST_F(WindowOperationsTest, EscapeCancelsAReadBetweenSteps) {
    VirtualUnit &unit = startWithSlowUnit();
    unit.settings.rate = 45;
    gate.closeAtPause(2);
    startBy("Button1");
    ASSERT_TRUE(gate.waitAtGate());
    pressEscape();
    EXPECT_FALSE(cancelButton()->isEnabled()) << "asked once";
    gate.open();
    settle();

    EXPECT_EQ(form->commandInfo().text(), "Операция отменена");
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_EQ(text("Edit1"), QStringLiteral("45")) << "read before the cancel";
    EXPECT_EQ(unit.countOf("GSM_GET_SMS,2$"), 0) << "nothing asked after the step under way";
    EXPECT_EQ(unit.countOf("GSM_GET_SMS,1$"), 5) << "the step under way ended as it would";
    expectUnlocked("after the cancel");
}

// The dump stops between chunks; the copy the engineer did not want whole is not left behind.
TEST_F(WindowOperationsTest, TheCancelButtonStopsADump) {
    VirtualUnit &unit = startWithSlowUnit();
    unit.debugLog = QByteArray(3999, 'd');
    const QString dump = dir.filePath("log.bin");
    prompts->saveAnswers = {dump};
    stopInChunk(unit, 3);
    form->FormKeyDown(HotKey::ReadFullLog);
    ASSERT_TRUE(gate.waitAtGate());
    EXPECT_EQ(bar()->maximum(), 16);
    EXPECT_TRUE(cancelButton()->isEnabled());
    cancelButton()->click();
    gate.open();
    settle();

    const QList<QByteArray> sent = unit.textRequests();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const QByteArray &r) { return r.startsWith("DEBUG_READ_LOG"); }),
              3);
    EXPECT_FALSE(QFile::exists(dump));
    EXPECT_EQ(form->commandInfo().text(), "Операция отменена");
    EXPECT_TRUE(form->commandInfo().isRed());
    for (const auto &shown : prompts->messages)
        EXPECT_NE(shown.text, "Отладочный журнал успешно считан.");
    expectUnlocked("after the dump");
}

// A write can be stopped while it clears the debug log, but not once the unit receives settings.
TEST_F(WindowOperationsTest, AWriteCanBeCancelledOnlyBeforeItsFirstSetCommand) {
    VirtualUnit &unit = startWithSlowUnit();
    form->record().setText(Field::edPassword, QStringLiteral("ABCD1234"));
    prompts->saveAnswers = {dir.filePath("fleet.qvx")};

    unit.setFault("DEBUG_GET_PTR", Fault::NoReply);
    gate.closeAtPause(1);
    startBy("Button5");
    ASSERT_TRUE(gate.waitAtGate()) << form->commandInfo().text().toStdString();
    EXPECT_TRUE(cancelButton()->isEnabled());
    pressEscape();
    gate.open();
    settle();
    EXPECT_EQ(form->commandInfo().text(), "Операция отменена");
    EXPECT_EQ(unit.countOf("DHCP=1;$"), 0) << "no setting sent";
    expectUnlocked("after the cancelled write");

    unit.clearFaults();
    unit.setFault("GSM_SET_SMS,1", Fault::NoReply);
    unit.clearLog();
    gate.closeAtPause(1);
    startBy("Button5");
    ASSERT_TRUE(gate.waitAtGate());
    EXPECT_FALSE(cancelButton()->isEnabled()) << "the unit is receiving settings";
    EXPECT_FALSE(form->operations().cancel());
    pressEscape();
    gate.open();
    settle();
    EXPECT_EQ(form->commandInfo().text(), "Данные успешно записаны в устройство");
    EXPECT_EQ(unit.countOf("FL_CHANGE_NDIST,1$") + unit.countOf("FL_CHANGE_NDIST,0$"), 1)
        << "written to the end";
    expectUnlocked("after the write");
}

// Closing waits for the step under way, closes the link, and saves the settings as always.
TEST_F(WindowOperationsTest, ClosingDuringAReadEndsItFirst) {
    VirtualUnit &unit = startWithSlowUnit();
    gate.closeAtPause(2);
    startBy("Button1");
    ASSERT_TRUE(gate.waitAtGate());
    EXPECT_FALSE(form->close()) << "not while the step runs";
    EXPECT_TRUE(form->isVisible());
    gate.open();
    settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->isVisible()) << "closed once the read stopped";
    EXPECT_FALSE(driver.isOpen(0));
    EXPECT_EQ(unit.countOf("GSM_GET_SMS,2$"), 0);

    // Destroying the window with an operation under way stops it at its next step too, and the
    // settings are saved with what it left.
    form->record().setText(Field::WiFiName, QStringLiteral("yard"));
    form->show();
    unit.clearLog();
    gate.closeAtPause(2);
    form->Button1Click_s();
    ASSERT_TRUE(gate.waitAtGate());
    QTimer::singleShot(10, [this] { gate.open(); }); // while the window waits for the read
    form.reset();
    EXPECT_FALSE(driver.isOpen(0));
    EXPECT_EQ(unit.countOf("GSM_GET_SMS,2$"), 0);
    QFile ini(iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("WiFiName=yard"));
}

// A new unit's panels change at once; the read that follows runs behind them.
TEST_F(WindowOperationsTest, ANewUnitReplacesThePreviousPanelsBeforeItsRead) {
    driver.addDevice("Quorvatex", "00123").firmwareVersion = "1.02";
    start();
    ASSERT_EQ(field(Field::Panel16), QStringLiteral("Ver. 1.2"));
    driver.setPlugged(0, false);
    VirtualUnit &next = driver.addDevice("Quorvatex", "90001");
    next.setFault("FL_READ_VERSION", Fault::NoReply);
    gate.closeAtPause(1);
    form->deviceChanged();
    ASSERT_TRUE(gate.waitAtGate());
    EXPECT_EQ(w<QLabel>("SerNum")->text(), QStringLiteral("90001"));
    EXPECT_EQ(w<QLabel>("Panel16")->text(), QStringLiteral("Прошивка"));
    EXPECT_EQ(field(Field::MacView), QStringLiteral("00 50 25 00 00 02"));
    EXPECT_FALSE(button5());
    gate.open();
    settle();
    EXPECT_EQ(form->commandInfo().text(), "Ошибка чтения версии устройства");
}

} // namespace
