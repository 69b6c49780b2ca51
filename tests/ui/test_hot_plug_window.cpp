#include "config/read_settings.h"
#include "detect_window_fixture.h"

#include <QTest>

namespace {

bool asked(const VirtualUnit &unit, const QByteArray &request) {
    return unit.textRequests().contains(request);
}

// The write button is on until the first detection and stays as it was when a unit does not answer;
// what is not written then is the write's own refusal (test_write_guards_window).
TEST_F(DetectWindowTest, AFailedReadLeavesTheWriteButtonAsItWas) {
    driver.addDevice("Quorvatex", "00123").setFault("*", Fault::NoReply);
    create();
    EXPECT_TRUE(button5()) << "before the first detection";
    form->show();
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(field(Field::SerNum), QStringLiteral("00123"));
    EXPECT_EQ(form->record().FirmwareVersion(), 0);
    EXPECT_TRUE(button5()) << "the unit did not answer: as it was";

    // No unit at all: nothing to write to.
    driver.setPlugged(0, false);
    form->deviceChanged();
    settle();
    EXPECT_FALSE(button5());
}

TEST_F(DetectWindowTest, ReadGoesToTheUnitBehindAnotherBridge) {
    driver.addDevice("FT232R USB UART", "A50285BI");
    driver.addDevice("Quorvatex", "00123");
    start();
    // Each virtual unit keeps its own requests, which shows that the foreign bridge at index 0 was
    // never asked for its version.
    EXPECT_FALSE(asked(driver.unit(0), "FL_READ_VERSION$"));
    EXPECT_TRUE(asked(driver.unit(1), "FL_READ_VERSION$"));
    EXPECT_TRUE(button5());
    EXPECT_EQ(field(Field::SerNum), QStringLiteral("00123"));
    EXPECT_EQ(field(Field::MacView), QStringLiteral("00 50 25 FE A0 EC"));
}

// A new unit that does not answer must not be written with the previous unit's protocol: its
// version is forgotten, and the write refuses without one.
TEST_F(DetectWindowTest, NewUnitWhoseReadFailsForgetsTheVersion) {
    driver.addDevice("Quorvatex", "00123").firmwareVersion = "1.02";
    start();
    ASSERT_TRUE(button5());
    ASSERT_EQ(form->record().FirmwareVersion(), 102);

    driver.setPlugged(0, false);
    driver.addDevice("Quorvatex", "00777").setFault("*", Fault::NoReply);
    form->deviceChanged();
    settle();

    EXPECT_EQ(field(Field::SerNum), QStringLiteral("00777"));
    EXPECT_TRUE(button5()) << "as it was";
    EXPECT_EQ(form->record().FirmwareVersion(), 0);
    EXPECT_EQ(field(Field::Panel16), QStringLiteral("Прошивка"));

    // The read button reaching the unit makes it writable.
    driver.unit(1).clearFaults();
    form->Button1Click_s();
    settle();
    EXPECT_TRUE(button5());
}

// Linux announces a bridge before it can be opened: the unit is read on the retry.
TEST_F(DetectWindowTest, UnitNotYetOpenableIsReadOnRetry) {
    driver.addDevice("Quorvatex", "00123");
    driver.failCall("FT_OpenEx", FT_DEVICE_NOT_OPENED, 1);
    start();
    EXPECT_EQ(form->commandInfo().text(), "Ошибка при открытии порта USB");
    EXPECT_EQ(form->record().FirmwareVersion(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->record().FirmwareVersion() != 0; }, 5000));
    settle();
    EXPECT_TRUE(button5());
    EXPECT_TRUE(asked(driver.unit(0), "FL_READ_VERSION$"));
}

} // namespace
