#pragma once

#include "device/d2xx.h"
#include "device/driver_library.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// The D2XX calls on real FTDI bridges through FTDI's own driver library, loaded when the program
// starts. A library that is missing, or lacks one of the calls, leaves every call failing with
// FT_OTHER_ERROR (the doctor then says which driver to install); nothing is called half-loaded. A
// missing library is looked for again at the next listing or open, so a driver installed meanwhile
// is used without a restart.
class Ftd2xxDll final : public D2xx {
public:
    static constexpr const wchar_t *LibraryName = L"ftd2xx.dll";
    // Every call the program makes, in the order of its table of addresses (Calls).
    static constexpr std::array<const char *, 14> CallNames = {
        "FT_ListDevices",    "FT_Open",
        "FT_OpenEx",         "FT_SetDivisor",
        "FT_SetTimeouts",    "FT_SetDataCharacteristics",
        "FT_SetFlowControl", "FT_SetLatencyTimer",
        "FT_Purge",          "FT_Write",
        "FT_Read",           "FT_GetQueueStatus",
        "FT_ResetDevice",    "FT_Close"};

    // Only the program's own folder and the system's are searched: never the current folder or
    // PATH, where anybody may have left a file of that name. `library` is for tests only.
    explicit Ftd2xxDll(const wchar_t *library = LibraryName);
    ~Ftd2xxDll() override;
    Ftd2xxDll(const Ftd2xxDll &) = delete;
    Ftd2xxDll &operator=(const Ftd2xxDll &) = delete;

    // What became of the library at its last load.
    DriverLibrary library() const;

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
    struct Calls;
    // warn: says in the log why the library cannot be used (once, not at every look again).
    void load(bool warn);
    void warnUnusable() const;
    // Whether every call can be made; a library that was not there is looked for again.
    bool ready();

    const std::wstring file_;
    mutable std::mutex mutex_;
    void *module_ = nullptr;
    DriverLibrary library_;
    std::unique_ptr<const Calls> resolved_;
    // Set once every call resolved, and never unset while the object lives: the calls that take a
    // handle (which only an open after it could give) read it without the lock.
    std::atomic<const Calls *> calls_{nullptr};
};
