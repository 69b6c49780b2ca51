#include "config/read_settings.h"
#include "protocol/parameter_block.h"
#include "sim/sample_unit.h"
#include "tests/ui/window_fixture.h"

#include <QLabel>

namespace {

// The window on a doctor that answers from the test and counts how often it was asked.
class DoctorWindowTest : public WindowTest {
public:
    DoctorWindowTest() {
        doctor = [this] {
            ++asked;
            // The doctor opens and claims the bridge itself: never under a running operation.
            if (form && form->operations().isRunning())
                ++askedWhileRunning;
            return answer;
        };
        answer.finding = Finding::NotAccessible;
        answer.sentence =
            QStringLiteral("Нет доступа к /dev/bus/usb/001/004 (владелец root:root, права 0664): "
                           "установите правило udev.");
        answer.details =
            answer.sentence + QStringLiteral("\n\nsudo tee /etc/udev/rules.d/60-lumivane-ftdi.rules");
    }

    QString statusHtml() const { return w<QLabel>("CommandInfo")->text(); }
    void clickDetails() const { emit w<QLabel>("CommandInfo")->linkActivated(QStringLiteral("#diagnosis")); }

    Diagnosis answer;
    int asked = 0;
    int askedWhileRunning = 0;
};

TEST_F(DoctorWindowTest, RefusedOpenGetsTheSentenceAndItsDetails) {
    driver.addDevice();
    driver.failCall("FT_OpenEx", FT_DEVICE_NOT_OPENED);
    driver.failCall("FT_Open", FT_DEVICE_NOT_OPENED);
    start();
    asked = 0; // the automatic read at start has met the refusal already
    form->guarded([&] { form->Button1Click_s(); });
    settle();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form->commandInfo().text(), "Ошибка при открытии порта USB");
    EXPECT_TRUE(form->commandInfo().isRed());
    EXPECT_EQ(form->commandInfo().note(), answer.sentence);
    EXPECT_TRUE(statusHtml().contains(QStringLiteral("Подробнее...")));
    EXPECT_TRUE(statusHtml().contains(QStringLiteral("/dev/bus/usb/001/004")));

    clickDetails();
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_EQ(prompts->messages[0].caption, QStringLiteral("Lumivane"));
    EXPECT_EQ(prompts->messages[0].text, answer.details);
    EXPECT_EQ(prompts->messages[0].buttons, Prompts::Buttons::Ok);
}

TEST_F(DoctorWindowTest, EveryRefusalIsDiagnosedAfresh) {
    start(); // nothing attached: the read cannot open index 0
    asked = 0;
    form->guarded([&] { form->Button1Click_s(); });
    settle();
    answer.finding = Finding::NoBridge;
    answer.sentence = QStringLiteral("USB-переходник FTDI не найден: подключите устройство кабелем USB.");
    form->guarded([&] { form->Button1Click_s(); });
    settle();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(form->commandInfo().note(), answer.sentence);
}

// A refusal that detection got past (the next unit read well) is not diagnosed, neither at once,
// while detection goes on, nor later under the red text of a write that holds the bridge.
TEST_F(DoctorWindowTest, NeverUnderARunningOperationAndOnlyForARefusedOpen) {
    for (const char *serial : {"12345", "12346"}) {
        LoadSampleConfiguration(driver.addDevice("Quorvatex", serial));
        driver.unit(driver.deviceCount() - 1).firmwareVersion = "1.02";
    }
    driver.failCall("FT_OpenEx", FT_DEVICE_NOT_OPENED, 1);
    start();
    EXPECT_EQ(form->commandInfo().text(), "Данные успешно считаны из устройства");
    EXPECT_EQ(asked, 0);

    // The framed write shows a refused address in red and goes on with the bridge open.
    form->record().setFlag(Field::RadioButton6, true);
    form->record().setText(Field::DevIP, QStringLiteral("300.1.1.1"));
    bool refusedAddressShown = false;
    QObject::connect(&form->commandInfo(), &CommandInfo::changed, form.get(), [&] {
        refusedAddressShown |= form->commandInfo().text() == "Неверный IP адрес прибора";
    });
    click("Button5");
    EXPECT_TRUE(refusedAddressShown);
    EXPECT_EQ(askedWhileRunning, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(form->commandInfo().note().isEmpty());
}

TEST_F(DoctorWindowTest, NoDoctorWhenTheLinkOpens) {
    driver.addDevice();
    start();
    form->guarded([&] { form->Button1Click_s(); });
    settle();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(form->commandInfo().note().isEmpty());
    EXPECT_FALSE(statusHtml().contains(QStringLiteral("Подробнее...")));
    clickDetails(); // no diagnosis: nothing to show
    EXPECT_TRUE(prompts->messages.empty());
}

TEST_F(DoctorWindowTest, UnitThatCannotBeListedIsDiagnosed) {
    driver.addDevice();
    driver.failCall("FT_ListDevices:description", FT_IO_ERROR);
    start();
    EXPECT_GE(asked, 1);
    EXPECT_EQ(form->commandInfo().note(), answer.sentence);
    EXPECT_TRUE(statusHtml().contains(QStringLiteral("Подробнее...")));
}

TEST_F(DoctorWindowTest, BridgeThatOpensNowWasOnlyNotReady) {
    driver.addDevice();
    driver.failCall("FT_ListDevices:description", FT_IO_ERROR, 1);
    answer.finding = Finding::Opens;
    answer.sentence = QStringLiteral("USB-переходник сейчас открывается: повторите операцию.");
    start();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form->commandInfo().note().isEmpty());
}

TEST_F(DoctorWindowTest, ANewTextClearsTheNoteAndItsLink) {
    start();
    form->guarded([&] { form->Button1Click_s(); });
    settle();
    ASSERT_EQ(form->commandInfo().note(), answer.sentence);
    driver.addDevice();
    form->guarded([&] { form->Button1Click_s(); });
    settle();
    EXPECT_FALSE(form->commandInfo().isRed());
    EXPECT_TRUE(form->commandInfo().note().isEmpty());
    EXPECT_FALSE(statusHtml().contains(QStringLiteral("Подробнее...")));
}

} // namespace
