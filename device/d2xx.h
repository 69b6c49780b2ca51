#pragma once

#include <cstdint>

// The driver calls this program makes, declared here in its own words: the status codes, flags and
// calls of the FTDI D2XX library as the program relies on them. Backends: libftdi1 for real bridges
// (ftdi_d2xx_linux.h), FTDI's ftd2xx.dll on Windows (ftd2xx_dll_windows.h) and the virtual unit (sim/) for
// tests and the demo.

using FT_STATUS = std::uint32_t;
using FT_HANDLE = void *;
// The driver's 32-bit word. Not named DWORD: windows.h has its own, an unsigned long.
using FT_DWORD = std::uint32_t;

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18,
};

// FT_ListDevices flags.
constexpr FT_DWORD FT_LIST_NUMBER_ONLY = 0x80000000;
constexpr FT_DWORD FT_LIST_BY_INDEX = 0x40000000;
// FT_ListDevices / FT_OpenEx selectors.
constexpr FT_DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr FT_DWORD FT_OPEN_BY_DESCRIPTION = 2;

constexpr std::uint8_t FT_BITS_8 = 8;
constexpr std::uint8_t FT_STOP_BITS_1 = 0;
constexpr std::uint8_t FT_PARITY_NONE = 0;
constexpr std::uint16_t FT_FLOW_NONE = 0x0000;
constexpr FT_DWORD FT_PURGE_RX = 1;
constexpr FT_DWORD FT_PURGE_TX = 2;

// Room the driver fills with a description or serial number, terminating zero included.
constexpr int FT_LIST_STRING_SIZE = 64;

class D2xx {
public:
    virtual ~D2xx() = default;

    // FT_LIST_NUMBER_ONLY: arg1 points to a FT_DWORD that receives the device count, arg2 unused.
    // FT_LIST_BY_INDEX | FT_OPEN_BY_DESCRIPTION / FT_OPEN_BY_SERIAL_NUMBER: arg1 is the device index
    // (cast to a pointer, as the driver takes it), arg2 a buffer of FT_LIST_STRING_SIZE bytes that
    // receives a zero-terminated string.
    virtual FT_STATUS FT_ListDevices(void *arg1, void *arg2, FT_DWORD flags) = 0;
    virtual FT_STATUS FT_Open(int deviceIndex, FT_HANDLE *handle) = 0;
    // Opens the device whose USB serial number is the zero-terminated text at arg
    // (flags FT_OPEN_BY_SERIAL_NUMBER).
    virtual FT_STATUS FT_OpenEx(void *arg, FT_DWORD flags, FT_HANDLE *handle) = 0;
    virtual FT_STATUS FT_SetDivisor(FT_HANDLE handle, std::uint16_t divisor) = 0;
    virtual FT_STATUS FT_SetTimeouts(FT_HANDLE handle, FT_DWORD readTimeoutMs, FT_DWORD writeTimeoutMs) = 0;
    virtual FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                                std::uint8_t stopBits, std::uint8_t parity) = 0;
    virtual FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                                        std::uint8_t xoff) = 0;
    virtual FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t latencyMs) = 0;
    virtual FT_STATUS FT_Purge(FT_HANDLE handle, FT_DWORD mask) = 0;
    virtual FT_STATUS FT_Write(FT_HANDLE handle, const void *buffer, FT_DWORD length, FT_DWORD *written) = 0;
    // Returns once `length` bytes have arrived or the read time-out has passed.
    virtual FT_STATUS FT_Read(FT_HANDLE handle, void *buffer, FT_DWORD length, FT_DWORD *received) = 0;
    // The number of received bytes a read would hand over at once, without waiting. A driver that
    // cannot tell reports FT_NOT_SUPPORTED, and the link then waits for replies the long way.
    virtual FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, FT_DWORD *rxBytes) {
        (void)handle;
        if (rxBytes)
            *rxBytes = 0;
        return FT_NOT_SUPPORTED;
    }
    virtual FT_STATUS FT_ResetDevice(FT_HANDLE handle) = 0;
    virtual FT_STATUS FT_Close(FT_HANDLE handle) = 0;
};
