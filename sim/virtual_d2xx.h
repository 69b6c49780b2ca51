#pragma once

#include "device/clock.h"
#include "device/d2xx.h"
#include "sim/reply_splits.h"
#include "sim/virtual_unit.h"

#include <QByteArray>
#include <QList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The serial line and the bridge as they cost time, for the benchmark: the program's reads then
// wait as long as they would on a real unit, not merely as long as the protocol's pauses. Tests
// leave it off and keep replies arriving at once.
struct WireModel {
    std::int64_t byteMicros = 10;      // 1,000,000 baud, ten bits a byte
    std::int64_t thinkMicros = 2000;   // the unit's time per command before it answers
    std::int64_t latencyMicros = 1000; // the bridge's latency timer: a short packet waits this long
    int packetBytes = 64;              // a full USB packet goes at once
};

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
    // "FT_SetLatencyTimer", "FT_Purge", "FT_Write", "FT_Read", "FT_GetQueueStatus", "FT_ResetDevice",
    // "FT_Close", "FT_ListDevices:count", "FT_ListDevices:description", "FT_ListDevices:serial".
    void failCall(const QByteArray &call, FT_STATUS status, int times = -1);

    // Every driver call with its arguments, in order: "FT_Open 0", "FT_SetDivisor 3",
    // "FT_SetTimeouts 500 500", "FT_Purge 3", "FT_Write 16", "FT_Read 9", "FT_Close", ...
    const QList<QByteArray> &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // Every device carries its bytes through this model from now on (nullopt: at once again).
    void setWire(std::optional<WireModel> wire) { wire_ = wire; }
    // The least time the wire needed for all it carried since the last reset: the bytes both ways,
    // the unit's think time and the bridge's latency, as if the program never waited on its own.
    std::int64_t wireMicros() const { return wireMicros_; }
    void resetWireMicros() { wireMicros_ = 0; }
    // Where the units' replies break in two on their way to the host, with or without the wire
    // model: the bytes behind the break come after its pause, and a read waits for them as it would
    // on a real bridge.
    ReplySplits &splits() { return splits_; }

    // D2xx
    FT_STATUS FT_ListDevices(void *arg1, void *arg2, FT_DWORD flags) override;
    FT_STATUS FT_Open(int deviceIndex, FT_HANDLE *handle) override;
    FT_STATUS FT_OpenEx(void *arg, FT_DWORD flags, FT_HANDLE *handle) override;
    FT_STATUS FT_SetDivisor(FT_HANDLE handle, std::uint16_t divisor) override;
    FT_STATUS FT_SetTimeouts(FT_HANDLE handle, FT_DWORD readTimeoutMs, FT_DWORD writeTimeoutMs) override;
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                        std::uint8_t parity) override;
    FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                std::uint8_t xoff) override;
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) override;
    FT_STATUS FT_Purge(FT_HANDLE handle, FT_DWORD mask) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void *buffer, FT_DWORD length, FT_DWORD *written) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void *buffer, FT_DWORD length, FT_DWORD *received) override;
    FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, FT_DWORD *rxBytes) override;
    FT_STATUS FT_ResetDevice(FT_HANDLE handle) override;
    FT_STATUS FT_Close(FT_HANDLE handle) override;

private:
    struct Device {
        QByteArray description;
        QByteArray serial;
        bool plugged = true;
        bool open = false;
        FT_DWORD readTimeoutMs = 500;
        QByteArray toHost; // the unit's replies not yet read
        VirtualUnit unit;
        // Bytes on their way (with a wire model, its USB packets; without, the rest of a reply
        // that broke in two), and, with a wire model, when each line is free again.
        struct Packet {
            std::int64_t firstByteAt; // the first byte reached the bridge
            std::int64_t deliveredAt; // the packet reaches the host
            QByteArray bytes;
        };
        std::deque<Packet> inFlight;
        std::int64_t toUnitFreeAt = 0;
        std::int64_t toHostFreeAt = 0;
        void dropWire() {
            inFlight.clear();
            toUnitFreeAt = toHostFreeAt = 0;
        }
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
    // Wire model: the host's bytes reach the unit and its replies go out in packets.
    void carry(Device &d, FT_DWORD length, const QByteArray &replies, int requests);
    // Without the wire model: the replies are there at once, up to a break, whose rest follows.
    void handOver(Device &d, const QByteArray &replies);
    // Hands over the packets that have reached the host by now.
    void deliver(Device &d);

    Clock &clock_;
    std::vector<std::unique_ptr<Device>> devices_;
    QList<FailRule> failures_;
    QList<QByteArray> calls_;
    std::optional<WireModel> wire_;
    std::int64_t wireMicros_ = 0;
    ReplySplits splits_;
};
