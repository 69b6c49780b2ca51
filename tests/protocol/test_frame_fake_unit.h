#pragma once

// A scripted unit for the framed exchange: it assembles every request frame it is sent, asks the
// test's answer function what to reply, and keeps a log of chunks, purges, reads and closes in
// virtual time. Anything not scripted is silence.

#include "device/clock.h"
#include "device/device_link.h"
#include "tests/support/stub_d2xx.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

class FakeFrameUnit final : public StubD2xx {
public:
    struct Chunk {
        QByteArray bytes;
        std::int64_t at;
    };
    // Request frame -> bytes the unit sends back (empty: silence).
    using Answer = std::function<QByteArray(const QByteArray &request)>;

    explicit FakeFrameUnit(VirtualClock &clock) : clock_(clock) {}

    Answer answer = [](const QByteArray &) { return QByteArray(); };

    std::vector<Chunk> chunks;
    std::vector<QByteArray> requests;
    std::vector<FT_DWORD> readsSincePurge; // sizes asked for since the last purge
    int purges = 0;
    int closes = 0;

    FT_STATUS FT_Purge(FT_HANDLE, FT_DWORD) override {
        ++purges;
        readsSincePurge.clear();
        pending_.clear();
        incoming_.clear();
        return FT_OK;
    }
    FT_STATUS FT_Write(FT_HANDLE, const void *buffer, FT_DWORD length, FT_DWORD *written) override {
        const QByteArray bytes(static_cast<const char *>(buffer), static_cast<int>(length));
        chunks.push_back({bytes, clock_.now()});
        incoming_ += bytes;
        if (incoming_.size() >= 16) {
            const int total = std::uint8_t(incoming_[8]) | (std::uint8_t(incoming_[9]) << 8);
            if (incoming_.size() >= total) {
                requests.push_back(incoming_.left(total));
                pending_ += answer(requests.back());
                incoming_.clear();
            }
        }
        *written = length;
        return FT_OK;
    }
    FT_STATUS FT_Read(FT_HANDLE, void *buffer, FT_DWORD length, FT_DWORD *received) override {
        readsSincePurge.push_back(length);
        const FT_DWORD n = std::min<FT_DWORD>(length, static_cast<FT_DWORD>(pending_.size()));
        std::copy(pending_.constData(), pending_.constData() + n, static_cast<char *>(buffer));
        pending_.remove(0, static_cast<int>(n));
        if (n < length)
            clock_.advance(DeviceLink::ReadTimeoutMs);
        *received = n;
        return FT_OK;
    }
    FT_STATUS FT_Close(FT_HANDLE) override {
        ++closes;
        return FT_OK;
    }

private:
    VirtualClock &clock_;
    QByteArray incoming_;
    QByteArray pending_;
};

// Little-endian helpers and a reply builder for the tests.
inline void setLe16(QByteArray &bytes, int offset, std::uint16_t value) {
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

inline void setLe32(QByteArray &bytes, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

inline std::uint16_t le16(const QByteArray &bytes, int offset) {
    return std::uint16_t(std::uint8_t(bytes[offset]) | (std::uint8_t(bytes[offset + 1]) << 8));
}

inline std::uint32_t le32(const QByteArray &bytes, int offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::uint8_t(bytes[offset + i]);
    return value;
}

// A well-formed reply frame: header with the given code and the payload, checksum set.
QByteArray replyFrame(std::uint16_t code, const QByteArray &payload);
// The unit's error reply with an error index.
QByteArray errorReply(std::uint32_t index);
