#pragma once

#include "device/clock.h"
#include "device/d2xx.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Reads a fuzz input front to back; past its end every read yields zeros and empty texts.
class ScriptReader {
public:
    ScriptReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return pos_ >= size_; }
    std::uint8_t byte() { return atEnd() ? 0 : data_[pos_++]; }
    std::uint16_t word() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    std::uint32_t dword() {
        const std::uint16_t low = word();
        return low | (std::uint32_t(word()) << 16);
    }
    QByteArray take(std::size_t count);
    // One length-prefixed piece: a length byte (255: a 16-bit little-endian length follows),
    // then that many bytes or what is left.
    QByteArray piece();
    std::size_t remaining() const { return atEnd() ? 0 : size_ - pos_; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A bridge whose unit answers every request with the next reply of a script, whatever it was
// asked. Text requests get one raw piece. Frame requests (they start with "HDRV") first take a
// mode byte: odd gives a raw piece, even builds a frame around a piece, with the header fields
// right or taken from the script as the mode's bits say (see frameReply). A piece of length 254
// unplugs the unit: from then on every driver call fails. When the script runs out the unit is
// silent, or unplugged when unplugAtEnd is set.
class ScriptedBridge final : public D2xx {
public:
    ScriptedBridge(Clock &clock, ScriptReader &script, bool unplugAtEnd)
        : clock_(clock), script_(script), unplugAtEnd_(unplugAtEnd) {}

    bool isOpen() const { return open_; }
    int requestCount() const { return requests_; }
    // The last request the unit answered (or met unplugged).
    const QByteArray &lastRequest() const { return lastRequest_; }

    // The encodings of replies, for seed corpora made from real exchanges.
    static QByteArray rawPiece(const QByteArray &bytes);
    static QByteArray rawFrameReply(const QByteArray &bytes);

    FT_STATUS FT_ListDevices(void *, void *, FT_DWORD) override { return FT_OK; }
    FT_STATUS FT_Open(int, FT_HANDLE *handle) override { return openHandle(handle); }
    FT_STATUS FT_OpenEx(void *, FT_DWORD, FT_HANDLE *handle) override { return openHandle(handle); }
    FT_STATUS FT_SetDivisor(FT_HANDLE h, std::uint16_t) override { return check(h); }
    FT_STATUS FT_SetTimeouts(FT_HANDLE h, FT_DWORD readTimeoutMs, FT_DWORD) override {
        readTimeoutMs_ = readTimeoutMs;
        return check(h);
    }
    FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, std::uint8_t, std::uint8_t, std::uint8_t) override {
        return check(h);
    }
    FT_STATUS FT_SetFlowControl(FT_HANDLE h, std::uint16_t, std::uint8_t, std::uint8_t) override {
        return check(h);
    }
    FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, std::uint8_t) override { return check(h); }
    FT_STATUS FT_Purge(FT_HANDLE handle, FT_DWORD mask) override;
    FT_STATUS FT_Write(FT_HANDLE handle, const void *buffer, FT_DWORD length, FT_DWORD *written) override;
    FT_STATUS FT_Read(FT_HANDLE handle, void *buffer, FT_DWORD length, FT_DWORD *received) override;
    FT_STATUS FT_ResetDevice(FT_HANDLE h) override { return check(h); }
    FT_STATUS FT_Close(FT_HANDLE handle) override;

private:
    FT_STATUS openHandle(FT_HANDLE *handle);
    FT_STATUS check(FT_HANDLE handle) const;
    QByteArray nextReply();
    QByteArray frameReply(std::uint8_t mode);

    Clock &clock_;
    ScriptReader &script_;
    bool unplugAtEnd_;
    bool unplugged_ = false;
    bool open_ = false;
    FT_DWORD readTimeoutMs_ = 500;
    QByteArray request_; // what the host wrote since the last reply was produced
    QByteArray toHost_;
    QByteArray lastRequest_;
    int requests_ = 0;
};
