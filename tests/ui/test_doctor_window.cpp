#include "config/read_settings.h"
#include "tests/ui/window_fixture.h"

#include <QLabel>

namespace {

// The window on a doctor that answers from the test and counts how often it was asked.
class DoctorWindowTest : public WindowTest {
public:
    DoctorWindowTest() {
        doctor = [this] {
            ++asked;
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
    EXPECT_EQ(form->commandInfo().text(), ReadTexts::openFailed());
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
