// The window's reaction on Windows: device-change messages sent to the window reach the watcher
// through the native event filter, and a burst of them gives one signal once it settles.
#include "tests/support/notice_window_windows.h"
#include "ui/hot_plug_watcher.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace notice_window;

constexpr int Settle = 200;

TEST(HotPlugWatcherOnWindows, MessagesForTheWindowGiveOneSignalPerBurst) {
    Window window;
    ASSERT_TRUE(window.handle);
    HotPlugWatcher watcher(makeHotPlugSource([&] { return reinterpret_cast<quintptr>(window.handle); }),
                           Settle);
    ASSERT_TRUE(watcher.isWatching());
    QSignalSpy changed(&watcher, &HotPlugWatcher::devicesChanged);

    // A bridge plugged in: its device arrives, then more of it a moment later.
    Broadcast usb(UsbDevice);
    for (int i = 0; i < 3; ++i) {
        SendMessageW(window.handle, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, usb.data());
        QTest::qWait(Settle / 10);
    }
    EXPECT_EQ(changed.count(), 0) << "no signal while messages keep coming";
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));
    QTest::qWait(Settle * 2);
    EXPECT_EQ(changed.count(), 1);

    // What is not a USB device coming or going starts nothing.
    Broadcast hid(HidDevice);
    SendMessageW(window.handle, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, hid.data());
    SendMessageW(window.handle, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    QTest::qWait(Settle * 2);
    EXPECT_EQ(changed.count(), 1);

    // The unplug is a burst of its own.
    SendMessageW(window.handle, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, usb.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, 5000));
}

} // namespace
