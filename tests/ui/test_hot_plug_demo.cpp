/*
 * Runs the demo panel against a virtual driver and real device detection, and counts how often a
 * unit is read. The panel plugs, unplugs or changes the unit and then calls DetectDevice(), which
 * reaches the fixture's read callback when a unit is to be read. Everything after construction
 * happens in Qt timers, so the tests must keep the event loop turning while they wait.
 */
#include "app/demo_panel.h"
#include "device/detection.h"
#include "sim/virtual_d2xx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The demo's tool window drives the virtual unit like a hand at the USB socket; detection must see
// every plug-in as one, including the replug that a firmware change makes.
struct DemoFixture : ::testing::Test {
    // Declaration order matters: each object refers to ones above it, and the panel, whose
    // callback uses detection, is destroyed first.
    VirtualClock clock;
    VirtualD2xx driver{clock};
    DeviceLink link{driver, clock};
    int reads = 0;
    QByteArray firmwareRead;
    DeviceDetection detection{driver, link, clock,
                              DetectionView{
                                  [](const QString &) {},
                                  [](const QString &) {},
                                  [](bool) {},
                                  [](int) {},
                                  [] {},
                                  [this] {
                                      ++reads;
                                      // Copies the version at the moment of the read, so a later
                                      // check shows what that read saw and not the unit's present
                                      // state.
                                      firmwareRead = driver.unit(0).firmwareVersion;
                                      return ReadOutcome::Read;
                                  },
                              }};
    DemoPanel panel{driver, [this] { detection.DetectDevice(); }, 20, 10};
};

TEST_F(DemoFixture, PlugsInShortlyAfterStartAndReadsOnce) {
    ASSERT_EQ(driver.deviceCount(), 1);
    EXPECT_FALSE(driver.isPlugged(0)) << "the unit comes a moment after start";
    EXPECT_GE(driver.unit(0).debugLog.size(), 200);
    EXPECT_LE(driver.unit(0).debugLog.size(), 1000);

    EXPECT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 5000));
    EXPECT_TRUE(driver.isPlugged(0));
    // Waits on after the first read to catch a surplus one.
    spin(100);
    EXPECT_EQ(reads, 1);
}

TEST_F(DemoFixture, FirmwareChangeIsReadAgain) {
    // The first read must be over before the version changes; the two changes then bring the count
    // to 2 and 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 5000));
    int expected = 1;
    for (const char *version : {"1.02", "0.99"}) {
        panel.setFirmware(version);
        ++expected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return reads == expected; }, 5000));
        EXPECT_TRUE(driver.isPlugged(0));
        EXPECT_EQ(firmwareRead, QByteArray(version));
    }
}

TEST_F(DemoFixture, UnplugAndPlugByHand) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 5000));
    panel.setPlugged(false);
    // Waits until detection has noticed the removal, so the next plug-in counts as a new arrival.
    EXPECT_TRUE(QTest::qWaitFor([&] { return detection.DetectedSerial == 0; }, 5000));
    panel.setPlugged(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads == 2; }, 5000));
}

} // namespace
