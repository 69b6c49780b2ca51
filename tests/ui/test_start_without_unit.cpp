// The window at start and after an unplug when there is no unit to read: it says why and what to do.
#include "device/driver_doctor.h"
#include "sim/sample_unit.h"
#include "tests/ui/window_fixture.h"

#include <QLabel>

namespace {

// The window with a doctor that asks the virtual driver, as the Windows doctor asks FTDI's library.
class StartWithoutUnitTest : public WindowTest {
public:
    StartWithoutUnitTest() {
        doctor = [this] {
            ++asked;
            DriverLibrary library;
            library.name = QStringLiteral("ftd2xx.dll");
            library.loaded = true;
            library.path = QStringLiteral("ftd2xx.dll");
            return DiagnoseDriver(ProbeDriver(driver, library));
        };
    }
    QString statusHtml() const { return w<QLabel>("CommandInfo")->text(); }

    int asked = 0;
};

const QString NoBridge = QStringLiteral("USB-переходник FTDI не найден: подключите устройство кабелем USB.");

struct StartCase {
    const char *name;
    std::function<void(VirtualD2xx &)> arrange;
    QString note; // the doctor's sentence under the status text; empty: none
    bool asked;
};

std::vector<StartCase> startCases() {
    return {
        {"NothingAttached", [](VirtualD2xx &) {}, NoBridge, true},
        {"DriverCannotCount", [](VirtualD2xx &d) { d.failCall("FT_ListDevices:count", FT_IO_ERROR); },
         QStringLiteral("Драйвер FTDI не выдал список USB-устройств (FT_IO_ERROR (4)): переподключите "
                        "устройство."),
         true},
        {"UnitAttached", [](VirtualD2xx &d) { LoadSampleConfiguration(d.addDevice()); }, QString(), false},
        // Another FTDI bridge is no unit, and nothing is wrong with it: as before, nothing is said.
        {"AnotherBridgeAttached", [](VirtualD2xx &d) { d.addDevice("FT232R USB UART", "A50285BI"); },
         QString(), false},
        {"UnitUnpluggedBeforeTheStart",
         [](VirtualD2xx &d) {
             d.addDevice();
             d.setPlugged(0, false);
         },
         NoBridge, true},
    };
}

class StartSweep : public StartWithoutUnitTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartSweep, SaysWhyNothingIsRead) {
    const StartCase c = startCases().at(static_cast<std::size_t>(GetParam()));
    c.arrange(driver);
    start();
    EXPECT_EQ(form->commandInfo().note(), c.note);
    EXPECT_EQ(asked > 0, c.asked);
    EXPECT_EQ(statusHtml().contains(QStringLiteral("Подробнее...")), !c.note.isEmpty());
    if (!c.note.isEmpty())
        EXPECT_TRUE(statusHtml().contains(c.note.left(20).toHtmlEscaped()));
}

INSTANTIATE_TEST_SUITE_P(AtStart, StartSweep, ::testing::Range(0, static_cast<int>(startCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(startCases().at(static_cast<std::size_t>(info.param)).name);
                         });

// Without a doctor (the virtual unit of the demo) nothing is added; and the doctor speaks at start
// only, not at every later notice that finds nothing (a mouse plugged in).
TEST_F(StartWithoutUnitTest, OnlyAtStartAndOnlyWithADoctor) {
    start();
    ASSERT_EQ(asked, 1);
    form->commandInfo().show(QStringLiteral("Файл fleet.qvx открыт"), CommandInfo::Colour::Black);
    form->deviceChanged();
    settle();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->commandInfo().note().isEmpty());
    EXPECT_EQ(form->commandInfo().text(), QStringLiteral("Файл fleet.qvx открыт"));

    form.reset();
    doctor = nullptr;
    start();
    EXPECT_TRUE(form->commandInfo().note().isEmpty());
}

// The unit goes away: the status line says so, through the system's notice as the window gets it.
// A failure the line shows stays, with the unplug under it; plugged in again, the unit is read.
class UnplugSweep : public StartWithoutUnitTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UnplugSweep, IsTold) {
    const bool failedBefore = GetParam();
    LoadSampleConfiguration(driver.addDevice());
    start();
    ASSERT_EQ(form->commandInfo().text(), "Данные успешно считаны из устройства");
    driver.onDeviceChange = [this] { form->deviceChanged(); };
    QString failure;
    if (failedBefore) {
        form->record().setFlag(Field::RadioButton6, true);
        form->record().setText(Field::DevIP, QStringLiteral("300.1.1.1"));
        click("Button5");
        ASSERT_TRUE(form->commandInfo().isRed());
        failure = form->commandInfo().text();
    }
    asked = 0;

    driver.setPlugged(0, false);
    settle();
    EXPECT_EQ(form->record().text(Field::SerNum), QStringLiteral("Номер"));
    if (failedBefore) {
        EXPECT_EQ(form->commandInfo().text(), failure);
        EXPECT_TRUE(form->commandInfo().isRed());
        EXPECT_EQ(form->commandInfo().note(), QStringLiteral("Устройство отключено"));
    } else {
        EXPECT_EQ(form->commandInfo().text(), QStringLiteral("Устройство отключено"));
        EXPECT_FALSE(form->commandInfo().isRed());
        EXPECT_TRUE(form->commandInfo().note().isEmpty());
    }
    EXPECT_EQ(asked, 0) << "an unplug is no fault to diagnose";

    driver.setPlugged(0, true);
    settle();
    EXPECT_EQ(form->commandInfo().text(), "Данные успешно считаны из устройства");
    driver.onDeviceChange = nullptr;
}

INSTANTIATE_TEST_SUITE_P(AfterAReadOrAFailure, UnplugSweep, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "AfterAFailedWrite" : "AfterARead");
                         });

// At first start the window is up, and has not touched the device, when the dialog for the device
// database opens; the dialog says what the database is for.
TEST_F(StartWithoutUnitTest, TheWindowComesFirstAndTheDatabaseDialogSaysWhatItIsFor) {
    LoadSampleConfiguration(driver.addDevice());
    create();
    bool visibleAtDialog = false;
    qsizetype callsAtDialog = -1;
    prompts->onOpen = [&] {
        visibleAtDialog = form->isVisible();
        callsAtDialog = driver.calls().size();
    };
    form->show();
    ASSERT_EQ(prompts->openDialogs.size(), 1u);
    EXPECT_TRUE(visibleAtDialog);
    EXPECT_EQ(callsAtDialog, 0);
    EXPECT_EQ(
        prompts->openDialogs[0].title,
        QStringLiteral("База устройств: выберите файл, в который вносится каждое записанное устройство"));
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(form->commandInfo().text(), "Данные успешно считаны из устройства");
}

// A unit that keeps the worker waiting does not keep the window from being shown and used.
TEST_F(StartWithoutUnitTest, TheWindowDoesNotWaitOnTheDevice) {
    driver.addDevice().setFault("*", Fault::NoReply);
    gate.closeAtPause(1);
    create();
    form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(gate.waitAtGate());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->operations().isRunning());
    EXPECT_EQ(form->record().text(Field::port), QStringLiteral("2224")) << "the settings are in";
    gate.open();
    settle();
}

} // namespace
