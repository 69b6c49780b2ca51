#pragma once

// A window for device notices in tests (Windows): Wine makes no WM_DEVICECHANGE for real devices,
// so a test sends them itself, to a message-only window whose procedure hands every message to the
// native event filters as Qt's own window procedure does, and with the data Windows hands over.
#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <cstddef>
#include <windows.h>

// After windows.h, whose types it uses.
#include <dbt.h>

namespace notice_window {

constexpr GUID UsbDevice = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
constexpr GUID HidDevice = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

inline LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    MSG msg{window, message, w, l, 0, {}};
    qintptr result = 0;
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        if (dispatcher->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg, &result))
            return result;
    return DefWindowProcW(window, message, w, l);
}

inline HWND makeWindow() {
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

} // namespace notice_window
