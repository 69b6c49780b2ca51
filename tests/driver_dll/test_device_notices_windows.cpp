// The window's device notices: WM_DEVICECHANGE as Windows sends it to the window the source was
// made for. Wine makes none for real devices, so the test sends and posts them itself, to a
// window whose procedure hands every message to the native event filters as Qt's own does.
#include "device/hot_plug_source.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstddef>
#include <gtest/gtest.h>
#include <memory>
#include <windows.h>

#include <dbt.h>

namespace {

constexpr GUID UsbDevice = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
constexpr GUID HidDevice = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    MSG msg{window, message, w, l, 0, {}};
    qintptr result = 0;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        if (dispatcher->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg, &result))
            return result;
    return DefWindowProcW(window, message, w, l);
}

HWND makeWindow() {
    static const bool registered = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = windowProcedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"LumivaneNoticeTest";
        return RegisterClassW(&type) != 0;
    }();
    if (!registered)
        return nullptr;
    // Message-only: it needs no display, which Wine may not have here.
    return CreateWindowExW(0, L"LumivaneNoticeTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

struct Window {
    HWND handle = makeWindow();
    ~Window() {
        if (handle)
            DestroyWindow(handle);
    }
};

// What the system hands over for a device interface: DEV_BROADCAST_DEVICEINTERFACE_W with room for
// its name, which that declaration gives one character.
struct Broadcast {
    DWORD size = sizeof(Broadcast);
    DWORD deviceType;
    DWORD reserved = 0;
    GUID type;
    wchar_t name[128] = L"\\\\?\\USB#VID_0403&PID_6001#12345#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    Broadcast(const GUID &type, DWORD deviceType = DBT_DEVTYP_DEVICEINTERFACE)
        : deviceType(deviceType), type(type) {}
    LPARAM data() { return reinterpret_cast<LPARAM>(this); }
};
static_assert(offsetof(Broadcast, name) == offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name));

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
