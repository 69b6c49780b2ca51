#pragma once

#include "device/clock.h"
#include "device/d2xx.h"

#include <QByteArray>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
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

// Bytes may still come after a reply looks whole: stray bytes behind it. The plain read, which sits
// out its time-out, takes them all; a read that ends early must end with the same bytes, so it ends
// only once the line has stayed quiet for a while behind a reply that looks whole. A unit may also
// stop inside a reply for any time up to the read time-out, so only a reply whose form shows its
// end (a count, a closing byte its value cannot hold) may end early at all.
//
// How long stray bytes are looked for behind a reply whose form closes it (a count, a closing byte
// that its value cannot hold). Looking as long as for a pause inside a reply would cost that much
// on every chunk of the debug log.
constexpr int StrayPauseMs = 5;
// What a pause on the line looks like at the host: the bridge hands bytes over within its 1 ms
// latency timer, and the read looks once a millisecond.
constexpr int HandOverMs = 2;

// When a reply is whole, judged on the bytes received so far. The unit marks no end of its replies,
// but the reader knows from the command what a whole one looks like: a count of bytes, or a
// closing byte. A read that knows this can return soon after the reply is whole instead of waiting
// for bytes that will never come; a reply that is not whole still waits for the read time-out.
class ReplyEnd {
public:
    using Rule = std::function<bool(const std::uint8_t *bytes, std::uint32_t received)>;

    // No rule: the read returns once n bytes are in or at the read time-out.
    ReplyEnd() = default;
    // Whole once `bytes` have arrived. Zero bytes cannot be told apart from silence, so a reply
    // of no bytes keeps the time-out.
    static ReplyEnd count(std::uint32_t bytes);
    // Whole once at least `least` bytes are in and the last of them is `closing`.
    static ReplyEnd closedBy(char closing, std::uint32_t least);
    // Whole when `rule` says so, never before `least` bytes are in.
    static ReplyEnd when(std::uint32_t least, Rule rule);

    bool known() const { return static_cast<bool>(rule_); }
    // Whole when exactly `bytes` are in (a count rule), so a read of that many needs no other test.
    std::uint32_t exactCount() const { return exactCount_; }
    // No reply is whole with fewer bytes than this, so a read waits for them without looking.
    std::uint32_t least() const { return least_; }
    bool whole(const std::uint8_t *bytes, std::uint32_t received) const {
        return rule_ && rule_(bytes, received);
    }
    // How long the line must stay quiet behind a reply that looks whole before the read ends.
    int quietMs() const { return quietMs_; }

private:
    Rule rule_;
    std::uint32_t exactCount_ = 0;
    std::uint32_t least_ = 0;
    int quietMs_ = StrayPauseMs + HandOverMs;
};

// How reads end. Whole is the program's way. Prescribed is the reference procedure, which sits out
// the read time-out whenever a reply is shorter than the size asked for; the benchmark and the
// test that proves both give the same results use it.
enum class ReadMode { Whole, Prescribed };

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
    // The same read, returning once the reply is whole by `end` and the line has stayed quiet
    // behind it for end.quietMs(), with everything that came meanwhile (up to n): what the plain
    // read would have had at its time-out. A reply that is not whole ends at the read time-out
    // like the plain read.
    std::uint32_t Read(void *destination, std::uint32_t n, const ReplyEnd &end);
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
    void setReadMode(ReadMode mode) { readMode_ = mode; }
    ReadMode readMode() const { return readMode_; }

private:
    D2xx &driver_;
    Clock &clock_;
    FT_HANDLE handle_ = nullptr;
    QByteArray targetSerial_;
    std::atomic<unsigned> openFailures_{0};
    ReadMode readMode_ = ReadMode::Whole;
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
