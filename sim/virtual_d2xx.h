#pragma once

#include "device/clock.h"
#include "device/d2xx.h"
#include "sim/virtual_unit.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <vector>

// A D2XX driver with virtual bridges behind it, each carrying a VirtualUnit. Runs on the Clock it is
// given: with a VirtualClock a read that comes up short advances time by the read time-out and
// costs nothing real; with a RealClock it sleeps that time-out, and a complete reply never waits.
class VirtualD2xx final : public D2xx {
public:
    explicit VirtualD2xx(Clock &clock) : clock_(clock) {}
    ~VirtualD2xx() override;

    // Attaches a bridge (plugged in) and returns its unit. Devices are listed in the order added.
    VirtualUnit &addDevice(const QByteArray &description = "Quorvatex", const QByteArray &serial = "12345");
    int deviceCount() const { return static_cast<int>(devices_.size()); }
    VirtualUnit &unit(int device = 0) { return devices_.at(static_cast<std::size_t>(device))->unit; }
    void setDescription(int device, const QByteArray &description);
    void setSerial(int device, const QByteArray &serial);
    const QByteArray &serial(int device) const {
        return devices_.at(static_cast<std::size_t>(device))->serial;
    }
    // An unplugged device is not listed and its open handle fails every call.
    void setPlugged(int device, bool plugged);
    bool isPlugged(int device) const { return devices_.at(static_cast<std::size_t>(device))->plugged; }
    bool isOpen(int device) const { return devices_.at(static_cast<std::size_t>(device))->open; }
    // Called after every plug or unplug, like the system's device-change notice.
    std::function<void()> onDeviceChange;

    // Makes a driver call fail with `status` (times < 0: always). Names: "FT_Open", "FT_OpenEx",
    // "FT_SetDivisor", "FT_SetTimeouts", "FT_SetDataCharacteristics", "FT_SetFlowControl",
    // "FT_SetLatencyTimer", "FT_Purge", "FT_Write", "FT_Read", "FT_ResetDevice", "FT_Close",
    // "FT_ListDevices:count", "FT_ListDevices:description", "FT_ListDevices:serial".
    void failCall(const QByteArray &call, FT_STATUS status, int times = -1);

    // Every driver call with its arguments, in order: "FT_Open 0", "FT_SetDivisor 3",
    // "FT_SetTimeouts 500 500", "FT_Purge 3", "FT_Write 16", "FT_Read 9", "FT_Close", ...
    const QList<QByteArray> &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // D2xx
    FT_STATUS FT_ListDevices(void *arg1, void *arg2, DWORD flags) override;
    FT_STATUS FT_Open(int deviceIndex, FT_HANDLE *handle) override;
    FT_STATUS FT_OpenEx(void *arg, DWORD flags, FT_HANDLE *handle) override;
    FT_STATUS FT_SetDivisor(FT_HANDLE handle, std::uint16_t divisor) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readTimeoutMs, DWORD writeTimeoutMs) override;
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                        std::uint8_t parity) override;
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                std::uint8_t xoff) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void *buffer, DWORD length, DWORD *written) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void *buffer, DWORD length, DWORD *received) override;
    FT_STATUS FT_ResetDevice(FT_HANDLE handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;

private:
    struct Device {
        QByteArray description;
        QByteArray serial;
        bool plugged = true;
        bool open = false;
        DWORD readTimeoutMs = 500;
        QByteArray toHost; // the unit's replies not yet read
        VirtualUnit unit;
    };
    struct FailRule {
        QByteArray call;
        FT_STATUS status;
        int remaining;
    };

    FT_STATUS injected(const QByteArray &call);
    Device *plugged(int index);
    Device *device(FT_HANDLE handle, FT_STATUS &status);
    FT_STATUS openDevice(Device *device, FT_HANDLE *handle);
    void log(const QByteArray &entry) { calls_.append(entry); }

    Clock &clock_;
    std::vector<std::unique_ptr<Device>> devices_;
    QList<FailRule> failures_;
    QList<QByteArray> calls_;
};
