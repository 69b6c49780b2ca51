// The window's device notices: WM_DEVICECHANGE as Windows sends it to the window the source was
// made for. Wine makes none for real devices, so the test sends and posts them itself.
#include "device/hot_plug_source.h"
#include "tests/support/notice_window_windows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace notice_window;

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class DeviceNotices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ours.handle && other.handle);
        source = makeHotPlugSource([this] { return reinterpret_cast<quintptr>(ours.handle); });
        ASSERT_TRUE(source);
        ASSERT_TRUE(source->watch([this] { ++pending; }));
    }
    // The changes the source has taken since the last look, and whether it said so.
    int changes() {
        spin(20);
        const int taken = source->drain();
        EXPECT_EQ(taken > 0, pending > 0);
        pending = 0;
        return taken;
    }

    Window ours;
    Window other;
    std::unique_ptr<HotPlugSource> source;
    int pending = 0;
};

TEST_F(DeviceNotices, ArrivalAndRemovalOfAUsbDeviceAreChanges) {
    for (const WPARAM event : {WPARAM(DBT_DEVICEARRIVAL), WPARAM(DBT_DEVICEREMOVECOMPLETE)}) {
        Broadcast usb(UsbDevice);
        SendMessageW(ours.handle, WM_DEVICECHANGE, event, usb.data());
        EXPECT_EQ(changes(), 1) << event;
        // The system sends these, never posts them: a message that carries data for the device
        // cannot be posted at all.
        EXPECT_FALSE(PostMessageW(ours.handle, WM_DEVICECHANGE, event, usb.data()));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_MESSAGE_SYNC_ONLY));
        EXPECT_EQ(changes(), 0) << event;
    }
}

TEST_F(DeviceNotices, EverythingElseIsNoChange) {
    Broadcast usb(UsbDevice);
    Broadcast hid(HidDevice);
    Broadcast volume(UsbDevice, DBT_DEVTYP_VOLUME);
    const struct {
        const char *what;
        HWND window;
        UINT message;
        WPARAM event;
        LPARAM data;
    } cases[] = {
        {"another class", ours.handle, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, hid.data()},
        {"a volume", ours.handle, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, volume.data()},
        {"a removal asked, not done", ours.handle, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, usb.data()},
        {"nodes changed", ours.handle, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0},
        {"no data", ours.handle, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0},
        {"another window", other.handle, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, usb.data()},
        {"another message", ours.handle, WM_USER + 1, DBT_DEVICEARRIVAL, usb.data()},
    };
    for (const auto &c : cases) {
        SendMessageW(c.window, c.message, c.event, c.data);
        EXPECT_EQ(changes(), 0) << c.what << ", sent";
        // Those without data for a device can be posted too, and go past the event loop's filter.
        if (PostMessageW(c.window, c.message, c.event, c.data))
            EXPECT_EQ(changes(), 0) << c.what << ", posted";
    }
}

TEST_F(DeviceNotices, AGoneSourceHearsNothingMore) {
    source.reset();
    Broadcast usb(UsbDevice);
    SendMessageW(ours.handle, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, usb.data());
    spin(20);
    EXPECT_EQ(pending, 0);
}

TEST(DeviceNoticesWithoutWindow, NoSource) {
    EXPECT_FALSE(makeHotPlugSource([] { return quintptr(0); }));
    EXPECT_FALSE(makeUdevHotPlugSource());
}

} // namespace
