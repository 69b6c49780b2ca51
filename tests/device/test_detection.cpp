#include "device/detection.h"
#include "tests/support/stub_d2xx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// A driver that only lists devices and records which one was opened: enough to see what detection
// recognises and where the read it starts goes.
class ListingDriver : public StubD2xx {
public:
    struct Device {
        std::string description;
        std::string serial;
    };
    // The position in this vector is the driver's device index, so the order of plugging is the
    // order of the scan.
    std::vector<Device> devices;
    bool countFails = false;
    // The index of the device whose text cannot be listed; -1 matches no index and so means no
    // failure.
    int descriptionFailsAt = -1;
    int serialFailsAt = -1;
    std::vector<std::string> opened; // serial numbers of the devices opened, in order

    FT_STATUS FT_ListDevices(void *arg1, void *arg2, FT_DWORD flags) override {
        if (flags == FT_LIST_NUMBER_ONLY) {
            if (countFails)
                return FT_IO_ERROR;
            *static_cast<FT_DWORD *>(arg1) = static_cast<FT_DWORD>(devices.size());
            return FT_OK;
        }
        auto index = static_cast<int>(reinterpret_cast<std::uintptr_t>(arg1));
        if (index >= static_cast<int>(devices.size()))
            return FT_DEVICE_NOT_FOUND;
        const bool description = flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION);
        if ((description && index == descriptionFailsAt) || (!description && index == serialFailsAt))
            return FT_IO_ERROR;
        const std::string &text = description ? devices[index].description : devices[index].serial;
        std::strncpy(static_cast<char *>(arg2), text.c_str(), FT_LIST_STRING_SIZE);
        return FT_OK;
    }
    FT_STATUS FT_Open(int deviceIndex, FT_HANDLE *handle) override {
        if (deviceIndex >= static_cast<int>(devices.size()))
            return FT_DEVICE_NOT_FOUND;
        opened.push_back(devices[deviceIndex].serial);
        *handle = this;
        return FT_OK;
    }
    FT_STATUS FT_OpenEx(void *arg, FT_DWORD, FT_HANDLE *handle) override {
        for (const Device &d : devices)
            if (d.serial == static_cast<const char *>(arg)) {
                opened.push_back(d.serial);
                *handle = this;
                return FT_OK;
            }
        return FT_DEVICE_NOT_FOUND;
    }
    FT_STATUS FT_Write(FT_HANDLE, const void *, FT_DWORD, FT_DWORD *) override { return FT_IO_ERROR; }
    FT_STATUS FT_Read(FT_HANDLE, void *, FT_DWORD, FT_DWORD *) override { return FT_IO_ERROR; }
};

// The window as detection sees it. The read opens the link, so the test sees which device it
// reached, and answers with the outcomes queued (Read when none are left).
struct DetectionFixture : ::testing::Test {
    // The order of these members matters: the link is built on the driver and the clock, and the
    // detection further down on all three, so they have to exist first and be destroyed last.
    ListingDriver driver;
    VirtualClock clock;
    DeviceLink link{driver, clock};

    // A marker that detection itself does not write, so a test can tell "left alone" from "reset
    // to the default caption".
    QString serNum = QStringLiteral("untouched");
    QString panel16 = QStringLiteral("untouched");
    // Starts enabled, so that detection switching it off is visible and a device it ignores leaves
    // it on.
    bool button5 = true;
    std::vector<int> macs;
    int forgets = 0;
    int reads = 0;
    std::deque<ReadOutcome> outcomes;

    DeviceDetection detection{driver, link, clock,
                              DetectionView{
                                  [this](const QString &t) { serNum = t; },
                                  [this](const QString &t) { panel16 = t; },
                                  [this](bool on) { button5 = on; },
                                  [this](int n) { macs.push_back(n); },
                                  [this] { ++forgets; },
                                  [this] {
                                      // Counted before the link is opened, so an attempt that
                                      // cannot open it still shows up as a read.
                                      ++reads;
                                      LinkGuard guard(link);
                                      if (!link.Open())
                                          return ReadOutcome::LinkNotOpened;
                                      if (outcomes.empty())
                                          return ReadOutcome::Read;
                                      // Copied out before pop_front, which destroys the element in
                                      // the queue.
                                      ReadOutcome o = outcomes.front();
                                      outcomes.pop_front();
                                      return o;
                                  },
                              }};

    void plug(const char *description, const char *serial) {
        driver.devices.push_back({description, serial});
    }
};

struct IdentityCase {
    const char *name;
    const char *description;
    const char *serial;
    const char *serNum; // expected SerNum afterwards
    int reads;
    bool button5;
};

// A case shows as its name in test listings, not as a dump of its bytes.
void PrintTo(const IdentityCase &c, std::ostream *os) {
    *os << c.name;
}

class DetectionIdentity : public DetectionFixture, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(DetectionIdentity, RecognisesUnitAndNumber) {
    const IdentityCase &c = GetParam();
    plug(c.description, c.serial);

    detection.DetectDevice();

    EXPECT_EQ(serNum, QString::fromUtf8(c.serNum));
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(button5, c.button5);
    // A recognised unit must agree in three places: the number handed on for the MAC, the same
    // number shown with five digits, and the device opened. The device is opened by its serial
    // number as listed: for "  +42x" the window shows 00042, but the link goes to "  +42x".
    if (c.reads == 1) {
        EXPECT_EQ(macs, std::vector<int>{detection.DetectedSerial});
        EXPECT_EQ(QStringLiteral("%1").arg(detection.DetectedSerial, 5, 10, QLatin1Char('0')), serNum);
        EXPECT_EQ(driver.opened, std::vector<std::string>{c.serial});
    } else {
        EXPECT_TRUE(macs.empty());
        // Zero means that no unit is known, which is why a serial number of 00000 cannot be
        // accepted as a unit.
        EXPECT_EQ(detection.DetectedSerial, 0);
    }
    // A number out of range shows the fallback firmware text too; otherwise the read fills it.
    if (std::string(c.serNum) == "Номер") {
        EXPECT_EQ(panel16, QStringLiteral("Прошивка"));
    }
}

// The description must match exactly; a trailing blank or lower case makes it a foreign device,
// which changes nothing in the window. The number is read from the start of the serial number,
// allowing blanks, a sign and trailing text, and must lie between 1 and 99999. A known description
// with a number outside that range resets the captions and disables the button, and a number too
// long for an integer has to end there as well.
INSTANTIATE_TEST_SUITE_P(
    Units, DetectionIdentity,
    ::testing::Values(IdentityCase{"Padded", "Quorvatex", "00123", "00123", 1, true},
                      IdentityCase{"OlderModel", "OBSIDIBOX", "12345", "12345", 1, true},
                      IdentityCase{"Largest", "Quorvatex", "99999", "99999", 1, true},
                      IdentityCase{"BlanksAndSign", "Quorvatex", "  +42x", "00042", 1, true},
                      IdentityCase{"TooLarge", "Quorvatex", "123456", "Номер", 0, false},
                      IdentityCase{"Zero", "Quorvatex", "00000", "Номер", 0, false},
                      IdentityCase{"Negative", "Quorvatex", "-5", "Номер", 0, false},
                      IdentityCase{"NoDigits", "Quorvatex", "FT8ABC", "Номер", 0, false},
                      IdentityCase{"Overflowing", "Quorvatex", "99999999999999999999999", "Номер", 0, false},
                      IdentityCase{"TrailingCharacter", "Quorvatex ", "00123", "untouched", 0, true},
                      IdentityCase{"LowerCase", "quorvatex", "00123", "untouched", 0, true},
                      IdentityCase{"OtherBridge", "FT232R USB UART", "A50285BI", "untouched", 0, true}),
    [](const ::testing::TestParamInfo<IdentityCase> &info) { return info.param.name; });

// The first call remembers 123; the next two find the same unit and do not read it again.
TEST_F(DetectionFixture, BurstOfNoticesReadsOnce) {
    plug("Quorvatex", "00123");
    for (int i = 0; i < 3; ++i)
        detection.DetectDevice();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(detection.DetectedSerial, 123);
}

TEST_F(DetectionFixture, UnplugResetsAndReplugReadsAgain) {
    plug("Quorvatex", "00123");
    detection.DetectDevice();
    // An empty list makes detection forget the number. Without that, the same unit plugged in
    // again would look already handled and would not be read.
    driver.devices.clear();
    detection.DetectDevice();
    EXPECT_EQ(serNum, QStringLiteral("Номер"));
    EXPECT_EQ(panel16, QStringLiteral("Прошивка"));
    EXPECT_FALSE(button5);
    EXPECT_EQ(detection.DetectedSerial, 0);
    EXPECT_TRUE(link.targetSerial().isEmpty()) << "with no unit known the link opens index 0 again";

    plug("Quorvatex", "00123");
    detection.DetectDevice();
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(button5);
}

TEST_F(DetectionFixture, FailedReadPausesAndIsNotRepeated) {
    plug("Quorvatex", "00123");
    outcomes = {ReadOutcome::Failed};
    const bool before = button5;
    EXPECT_FALSE(detection.DetectDevice());
    EXPECT_EQ(clock.now(), DeviceDetection::PauseAfterFailedReadMs);
    EXPECT_EQ(button5, before) << "the write button stays as it was";

    detection.DetectDevice();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(clock.now(), DeviceDetection::PauseAfterFailedReadMs);
}

// With two units plugged in, the first successful read ends the scan; 00456 is not touched.
TEST_F(DetectionFixture, SuccessfulReadEndsScanWithoutPause) {
    plug("Quorvatex", "00123");
    plug("Quorvatex", "00456");
    detection.DetectDevice();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(clock.now(), 0);
    EXPECT_EQ(serNum, QStringLiteral("00123"));
}

TEST_F(DetectionFixture, FailedReadMovesOnToNextUnit) {
    plug("Quorvatex", "00123");
    plug("OBSIDIBOX", "00456");
    // One outcome is queued: the first unit fails, and the second gets the default, Read. The
    // pause is therefore taken once, between the two.
    outcomes = {ReadOutcome::Failed};
    detection.DetectDevice();
    EXPECT_EQ(driver.opened, (std::vector<std::string>{"00123", "00456"}));
    EXPECT_EQ(detection.DetectedSerial, 456);
    EXPECT_TRUE(button5);
    EXPECT_EQ(clock.now(), DeviceDetection::PauseAfterFailedReadMs);
}

// A new unit whose read fails must not be written with the protocol of the unit before it: its
// version is forgotten (the write refuses without one), the write button stays as it was.
TEST_F(DetectionFixture, NewUnitForgetsPreviousIdentityUntilRead) {
    plug("Quorvatex", "00123");
    detection.DetectDevice();
    ASSERT_TRUE(button5);
    EXPECT_EQ(forgets, 1);

    driver.devices = {{"Quorvatex", "00777"}};
    outcomes = {ReadOutcome::Failed};
    detection.DetectDevice();
    EXPECT_EQ(forgets, 2);
    EXPECT_TRUE(button5);
    EXPECT_EQ(serNum, QStringLiteral("00777"));
}

// The foreign device holds index 0, so opening by index would reach the wrong one. Detection has
// to set the serial number as the link's target before the read starts.
TEST_F(DetectionFixture, ReadGoesToTheRecognisedDeviceNotIndexZero) {
    plug("FT232R USB UART", "A50285BI");
    plug("Quorvatex", "00123");
    detection.DetectDevice();
    EXPECT_EQ(driver.opened, std::vector<std::string>{"00123"});
    EXPECT_EQ(link.targetSerial(), QByteArray("00123"));
}

TEST_F(DetectionFixture, LinkNotOpenedLeavesUnitUnhandled) {
    plug("Quorvatex", "00123");
    outcomes = {ReadOutcome::LinkNotOpened};
    EXPECT_TRUE(detection.DetectDevice()) << "asks to be run again";
    // The number is taken back after the link failed to open. If it stayed, the next call would
    // treat the unit as handled and skip the read.
    EXPECT_EQ(detection.DetectedSerial, 0);

    EXPECT_FALSE(detection.DetectDevice());
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(button5);
    EXPECT_EQ(detection.DetectedSerial, 123);
}

TEST_F(DetectionFixture, ListingFailures) {
    plug("Quorvatex", "00123");

    // Without a count there is no list to judge, so the call must not take the failure for an
    // unplugged unit and reset the window.
    driver.countFails = true;
    EXPECT_FALSE(detection.DetectDevice());
    EXPECT_EQ(serNum, QStringLiteral("untouched")) << "a failed count changes nothing";
    EXPECT_TRUE(button5);

    driver.countFails = false;
    driver.descriptionFailsAt = 0;
    EXPECT_TRUE(detection.DetectDevice()) << "a device not yet listable is looked at again";
    driver.descriptionFailsAt = -1;
    driver.serialFailsAt = 0;
    EXPECT_TRUE(detection.DetectDevice());
    // Covers the three failed calls above: none of them got as far as a read, and none marked the
    // unit as handled, so the next call still reads it.
    EXPECT_EQ(reads, 0);

    driver.serialFailsAt = -1;
    EXPECT_FALSE(detection.DetectDevice());
    EXPECT_EQ(reads, 1);
}

TEST_F(DetectionFixture, DescriptionFailureEndsScan) {
    plug("FT232R USB UART", "A50285BI");
    plug("Quorvatex", "00123");
    // The failure is at index 0 and the unit at index 1 could be listed, yet the scan stops at the
    // failure and does not skip past it.
    driver.descriptionFailsAt = 0;
    detection.DetectDevice();
    EXPECT_EQ(reads, 0);
}

} // namespace
