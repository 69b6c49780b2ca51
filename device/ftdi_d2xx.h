#pragma once

#include "device/clock.h"
#include "device/d2xx.h"

#include <functional>
#include <memory>
#include <vector>

struct ftdi_context;

// Hands over what the bridge has at this moment, at most `room` bytes, into `into`: the count
// (0 when nothing is there yet), or a negative number when the bridge reported an error.
using ChunkSource = std::function<int(std::uint8_t *into, std::uint32_t room)>;

struct ReadResult {
    std::uint32_t received = 0;
    bool failed = false; // the source reported an error; `received` holds what came before it
};

// libftdi's read returns whatever has arrived, but the program relies on a read that returns once n
// bytes are in or the read time-out has passed. This loop gives it that, never writing past n.
ReadResult ReadUntilDeadline(const ChunkSource &source, Clock &clock, std::uint8_t *destination,
                             std::uint32_t n, int timeoutMs);

// libftdi cannot say how many bytes wait in the bridge without reading them, so asking takes
// them into this store, and the next read hands them over first, in order, before it asks the
// bridge for more. A purge of the receive side empties it with the bridge.
class ReadAhead {
public:
    explicit ReadAhead(ChunkSource bridge) : bridge_(std::move(bridge)) {}

    // Takes what the bridge has now; the bytes held, or a negative number on a bridge error.
    int queued();
    // Held bytes first, then the bridge's.
    int take(std::uint8_t *into, std::uint32_t room);
    void clear() { held_.clear(); }

private:
    ChunkSource bridge_;
    std::vector<std::uint8_t> held_;
};

// The D2XX calls on real FTDI bridges through libftdi1 (vendor 0x0403, the common FT232/FT2232/
// FT4232/FT232H/FT-X product ids). Description and serial number are the USB product and serial
// strings. Errors go to qWarning with libftdi's own text; payload bytes are never logged.
class FtdiD2xx final : public D2xx {
public:
    explicit FtdiD2xx(Clock &clock);
    ~FtdiD2xx() override;
    FtdiD2xx(const FtdiD2xx &) = delete;
    FtdiD2xx &operator=(const FtdiD2xx &) = delete;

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
    struct Connection;
    Connection *connection(FT_HANDLE handle) const;
    // Opens the `index`-th listed device, or the one whose serial number is `serial` when given.
    FT_STATUS open(int index, const char *serial, FT_HANDLE *handle);

    Clock &clock_;
    std::vector<std::unique_ptr<Connection>> connections_;
};
