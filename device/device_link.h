#pragma once

#include "device/clock.h"
#include "device/d2xx.h"

#include <QByteArray>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <optional>

// The 256-byte buffer every text command is composed in. The last byte always stays zero, so at
// most 255 bytes are usable.
struct CommandBuffer {
    static constexpr int Capacity = 256;
    static constexpr int Usable = Capacity - 1;
    std::uint8_t bytes[Capacity] = {};
    std::uint32_t length = 0;
};

// printf-style formatting ("%d", "%s", "%02x") measured first, so a text of any length comes out
// whole: the text up to its first zero byte, or nothing when the format cannot be applied. Every
// command text is made here, so the command buffer and the protocol's commands agree on what a
// command is and on when one is too long.
std::optional<QByteArray> FormatCommandText(const char *format, va_list args);

// The program's one connection to the unit: open, configure, move bytes, close. It knows nothing
// of the protocols spoken over it.
class DeviceLink {
public:
    static constexpr int ReadTimeoutMs = 500;
    static constexpr int WriteTimeoutMs = 500;

    DeviceLink(D2xx &driver, Clock &clock) : driver_(driver), clock_(clock) {}
    ~DeviceLink() { Close(); }
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    // The unit that detection recognised, by its USB serial number; empty opens device index 0.
    void setTargetSerial(const QByteArray &serial) { targetSerial_ = serial; }
    const QByteArray &targetSerial() const { return targetSerial_; }

    bool Open();
    FT_STATUS Purge();
    FT_STATUS Send();
    FT_STATUS WriteRaw(const void *bytes, std::uint32_t count);
    // Reads up to n bytes into destination, which must have room for n.
    std::uint32_t Read(void *destination, std::uint32_t n);
    FT_STATUS Close();
    bool isOpen() const { return handle_ != nullptr; }
    // How many times the driver refused to open the bridge: the window asks the permission doctor
    // why after each new refusal. Read from any thread.
    unsigned openFailures() const { return openFailures_.load(); }

    // Clears all 256 bytes and formats into them ("%d", "%s", "%02x"). A text that would not fit in
    // 255 bytes is refused: the buffer is left empty (length 0) and false is returned.
    bool FormatCommand(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Appends raw bytes behind the current length, dropping what does not fit in 255 bytes.
    void AppendCommandBytes(const void *bytes, std::uint32_t count);

    std::uint32_t TransferCount = 0;
    CommandBuffer commandBuffer;

    Clock &clock() { return clock_; }

private:
    D2xx &driver_;
    Clock &clock_;
    FT_HANDLE handle_ = nullptr;
    QByteArray targetSerial_;
    std::atomic<unsigned> openFailures_{0};
};

// Closes the link on every way out of an operation, exceptions included.
class LinkGuard {
public:
    explicit LinkGuard(DeviceLink &link) : link_(link) {}
    ~LinkGuard() { link_.Close(); }
    LinkGuard(const LinkGuard &) = delete;
    LinkGuard &operator=(const LinkGuard &) = delete;

private:
    DeviceLink &link_;
};
