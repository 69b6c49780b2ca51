#include "device/hot_plug_source.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <utility>
#include <windows.h>

// After windows.h, whose types it uses.
#include <dbt.h>

namespace {

// Every USB device's interface (GUID_DEVINTERFACE_USB_DEVICE): a bridge is announced as one
// whichever of FTDI's drivers takes it, as udev announces every "usb_device" on Linux. FTDI's own
// D2XX class is only registered once its driver has bound, and a bridge it has not taken (no
// driver yet, the wrong one) would then pass unnoticed, with nothing for the doctor to look at.
// A device that cannot be opened at its first notice is what the settling time and the retries
// of detection are for.
constexpr GUID UsbDeviceInterface = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// WM_DEVICECHANGE for one window, registered for the USB device interface class. Windows sends
// these messages to the window (they carry data, so they are never posted), and they reach Qt's
// native event filters from the window's procedure, on the window's thread.
class WindowHotPlugSource final : public HotPlugSource, public QAbstractNativeEventFilter {
public:
    explicit WindowHotPlugSource(HWND window) : window_(window) {}
    ~WindowHotPlugSource() override {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        if (notification_)
            UnregisterDeviceNotification(notification_);
    }
    WindowHotPlugSource(const WindowHotPlugSource &) = delete;
    WindowHotPlugSource &operator=(const WindowHotPlugSource &) = delete;

    bool watch(std::function<void()> pending) override {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || !window_ || notification_)
            return false;
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = UsbDeviceInterface;
        notification_ = RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (!notification_) {
            qWarning("RegisterDeviceNotificationW failed: %lu", GetLastError());
            return false;
        }
        pending_ = std::move(pending);
        app->installNativeEventFilter(this);
        return true;
    }

    int drain() override { return std::exchange(changes_, 0); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "windows_generic_MSG" || !message)
            return false;
        const MSG &msg = *static_cast<const MSG *>(message);
        if (msg.hwnd != window_ || msg.message != WM_DEVICECHANGE || !isOurs(msg.wParam, msg.lParam))
            return false;
        ++changes_;
        if (pending_)
            pending_();
        return false; // the window goes on seeing it as before
    }

private:
    static bool isOurs(WPARAM event, LPARAM data) {
        if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
            return false;
        const auto *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(data);
        if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
            header->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) - sizeof(wchar_t))
            return false;
        const auto *device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W *>(header);
        return IsEqualGUID(device->dbcc_classguid, UsbDeviceInterface) != 0;
    }

    HWND window_;
    HDEVNOTIFY notification_ = nullptr;
    std::function<void()> pending_;
    int changes_ = 0;
};

} // namespace

std::unique_ptr<HotPlugSource> makeHotPlugSource(const std::function<quintptr()> &window) {
    HWND handle = window ? reinterpret_cast<HWND>(window()) : nullptr;
    if (!handle)
        return nullptr;
    return std::make_unique<WindowHotPlugSource>(handle);
}

std::unique_ptr<HotPlugSource> makeUdevHotPlugSource() {
    // Windows tells windows only: a caller without one lists the bus now and then instead.
    return nullptr;
}
