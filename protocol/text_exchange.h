#pragma once

#include "device/device_link.h"

#include <QByteArray>
#include <cstdint>

// The text protocol: ASCII commands ending in "$", each answered by a reply whose size and form the
// reader knows from the command. One attempt is ExchangeText; a step is one command with its retry
// rule (RunTextStep), parameterised by the reply form so every query and set command is one call.

// Replies are read into an area of this many bytes (larger only when a reply is asked for more).
constexpr std::uint32_t ReplyAreaSize = 100;
constexpr int TextStepAttempts = 5;
constexpr int TextStepPauseMs = 100;

// One attempt: purge, send the command buffer, read up to n bytes into reply (room for n bytes).
// Returns the number of bytes received. The read ends when n bytes are in, when the reply is whole
// by `end` and nothing more has come for a while (see ReplyEnd), or at the read time-out.
std::uint32_t ExchangeText(DeviceLink &link, std::uint8_t *reply, std::uint32_t n,
                           const ReplyEnd &end = ReplyEnd());

// The bytes of one command: formatted text, optionally followed by raw bytes and more text
// ("GSM_SET_CPOINT1," + 20 record bytes + "$"). A command that does not fit in the command buffer
// is never sent.
class TextCommand {
public:
    // Formats like printf ("%d", "%s", "%02x").
    static TextCommand format(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // Appends raw bytes behind what is there; zero bytes are sent like any other.
    TextCommand &append(const void *bytes, std::uint32_t count);
    TextCommand &append(const QByteArray &bytes) { return append(bytes.constData(), bytes.size()); }
    TextCommand &append(const char *text);

    // The whole command as sent.
    const QByteArray &bytes() const { return bytes_; }
    bool fits() const { return formatted_ && bytes_.size() <= CommandBuffer::Usable; }

    // Composes the command in the link's command buffer (FormatCommand, then AppendCommandBytes).
    // False, with the buffer left empty, when it does not fit.
    bool composeInto(DeviceLink &link) const;

private:
    QByteArray bytes_;
    int textLength_ = 0; // the formatted part; raw bytes follow it
    bool formatted_ = true;
};

enum class ReplyForm {
    Number,      // 2 or 4 bytes, unsigned little-endian; all bits set: no value
    Record,      // a fixed-size record (5 or 20 bytes); "EMPTY" in the first 5 bytes: no value
    FixedText,   // exactly `size` bytes whose content the caller interprets; "EMPTY" first: no value
    KeyValue,    // "key=value;" read against the longest reply possible
    KeyNumber,   // "key=<integer>..." read against the longest reply possible ("DHCP=%d;", "WKEY=%d:")
    Echo,        // the command repeated without its final "$"
    Acknowledge, // exactly "SET_OK"
};

// What a step expects back. Build it with the factories.
struct ReplyShape {
    ReplyForm form;
    std::uint32_t size; // bytes asked for; for Echo taken from the command
    QByteArray key;     // KeyValue, KeyNumber: the key before "="
    // KeyValue: the value may hold the closing ";" itself (a network name), so nothing shows that
    // the reply is whole before its full size or the read time-out.
    bool openValue = false;

    static ReplyShape number(std::uint32_t size) { return {ReplyForm::Number, size, {}}; }
    static ReplyShape record(std::uint32_t size) { return {ReplyForm::Record, size, {}}; }
    static ReplyShape fixedText(std::uint32_t size) { return {ReplyForm::FixedText, size, {}}; }
    static ReplyShape keyValue(const char *key, std::uint32_t size) {
        return {ReplyForm::KeyValue, size, key};
    }
    static ReplyShape keyText(const char *key, std::uint32_t size) {
        return {ReplyForm::KeyValue, size, key, true};
    }
    static ReplyShape keyNumber(const char *key, std::uint32_t size) {
        return {ReplyForm::KeyNumber, size, key};
    }
    static ReplyShape echo() { return {ReplyForm::Echo, 0, {}}; }
    static ReplyShape acknowledge() { return {ReplyForm::Acknowledge, 6, {}}; }

    // When a reply of this shape is whole: counted forms at their size, key-value replies at their
    // closing ";" once the key and "=" are in (for "WKEY" only behind as many key bytes as its
    // type has, since a key may hold a ";" itself; an open value only at its full size or at the
    // read time-out).
    ReplyEnd end(std::uint32_t size) const;
};

enum class StepOutcome {
    Accepted, // the reply passed; see noValue
    Failed,   // five attempts without an acceptable reply, or the command could not be sent at all
    Mismatch, // a reply of the right size with the wrong content (echo, SET_OK); not retried
};

struct StepResult {
    StepOutcome outcome = StepOutcome::Failed;
    // The bytes received by the last attempt: the accepted or mismatching reply, or the last
    // rejected one.
    QByteArray reply;
    // Accepted, but the unit says it holds no value: "EMPTY" (Record, FixedText) or all bits set
    // over the whole size (Number). A caller that looks at part of a number checks that part itself.
    bool noValue = false;
    // Number: the unsigned little-endian value; KeyNumber: the integer behind "key=".
    std::int64_t number = 0;
    // KeyValue, KeyNumber: the bytes behind "key=" up to, not including, the last byte received,
    // which closes the reply whatever it is.
    QByteArray value;
    // Attempts made; 0 when the command was refused before anything was sent.
    int attempts = 0;

    bool accepted() const { return outcome == StepOutcome::Accepted; }
};

// Runs one step: up to five attempts with 100 ms pauses (through the link's clock) after each
// rejected one. Key-value replies are accepted when they begin with the key and "=" and something
// follows it (a number: when an integer follows it); everything else only at its exact size. The
// link must be open.
StepResult RunTextStep(DeviceLink &link, const TextCommand &command, const ReplyShape &shape);
