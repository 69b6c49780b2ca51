#pragma once

#include "device/clock.h"
#include "device/d2xx.h"
#include "device/read_loop.h"

#include <memory>
#include <vector>

struct ftdi_context;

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
