#include "fuzz/targets/scripted_bridge.h"

#include "protocol/frame_exchange.h"
#include "protocol/parameter_block.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kUnplugLength = 254;
constexpr int kLongLength = 255;

// What the reply to a frame request carries when the unit does its job: a record for a read code,
// nothing for a write code.
int expectedPayload(std::uint16_t code) {
    if (code < ParameterBlock::RecordCount)
        return ParameterBlock::RecordSize[code];
    return 0;
}

} // namespace

QByteArray ScriptReader::take(std::size_t count) {
    count = std::min(count, remaining());
    const QByteArray bytes(reinterpret_cast<const char *>(data_ + pos_), static_cast<qsizetype>(count));
    pos_ += count;
    return bytes;
}

QByteArray ScriptReader::piece() {
    std::size_t length = byte();
    if (length == kLongLength)
        length = word();
    return take(length);
}

QByteArray ScriptedBridge::rawPiece(const QByteArray &bytes) {
    QByteArray out;
    if (bytes.size() < kUnplugLength) {
        out += static_cast<char>(bytes.size());
    } else {
        out += static_cast<char>(kLongLength);
        out += static_cast<char>(bytes.size() & 0xFF);
        out += static_cast<char>((bytes.size() >> 8) & 0xFF);
    }
    return out + bytes;
}

QByteArray ScriptedBridge::rawFrameReply(const QByteArray &bytes) {
    return QByteArray(1, '\x01') + rawPiece(bytes);
}

FT_STATUS ScriptedBridge::openHandle(FT_HANDLE *handle) {
    if (unplugged_)
        return FT_DEVICE_NOT_FOUND;
    open_ = true;
    *handle = this;
    return FT_OK;
}

FT_STATUS ScriptedBridge::check(FT_HANDLE handle) const {
    if (handle != this || !open_)
        return FT_INVALID_HANDLE;
    return unplugged_ ? FT_IO_ERROR : FT_OK;
}

FT_STATUS ScriptedBridge::FT_Purge(FT_HANDLE handle, FT_DWORD mask) {
    if (const FT_STATUS status = check(handle); status != FT_OK)
        return status;
    if (mask & FT_PURGE_RX)
        toHost_.clear();
    if (mask & FT_PURGE_TX)
        request_.clear();
    return FT_OK;
}

FT_STATUS ScriptedBridge::FT_Write(FT_HANDLE handle, const void *buffer, FT_DWORD length, FT_DWORD *written) {
    if (written)
        *written = 0;
    if (const FT_STATUS status = check(handle); status != FT_OK)
        return status;
    request_.append(static_cast<const char *>(buffer), static_cast<qsizetype>(length));
    if (written)
        *written = length;
    return FT_OK;
}

FT_STATUS ScriptedBridge::FT_Read(FT_HANDLE handle, void *buffer, FT_DWORD length, FT_DWORD *received) {
    if (received)
        *received = 0;
    if (const FT_STATUS status = check(handle); status != FT_OK)
        return status;
    // The unit answers once the host has asked something since its last answer.
    if (!request_.isEmpty()) {
        ++requests_;
        toHost_ += nextReply();
        lastRequest_ = request_;
        request_.clear();
        if (unplugged_) {
            toHost_.clear();
            clock_.sleep(static_cast<int>(readTimeoutMs_));
            return FT_IO_ERROR;
        }
    }
    const FT_DWORD count = std::min<FT_DWORD>(length, static_cast<FT_DWORD>(toHost_.size()));
    std::memcpy(buffer, toHost_.constData(), count);
    toHost_.remove(0, count);
    if (received)
        *received = count;
    // Like the driver, a read that comes up short has waited its whole time-out.
    if (count < length)
        clock_.sleep(static_cast<int>(readTimeoutMs_));
    return FT_OK;
}

FT_STATUS ScriptedBridge::FT_Close(FT_HANDLE handle) {
    if (handle != this || !open_)
        return FT_INVALID_HANDLE;
    // The handle is released even from a unit that is gone.
    open_ = false;
    toHost_.clear();
    request_.clear();
    return unplugged_ ? FT_IO_ERROR : FT_OK;
}

QByteArray ScriptedBridge::nextReply() {
    if (script_.atEnd()) {
        unplugged_ = unplugged_ || unplugAtEnd_;
        return {};
    }
    if (request_.startsWith("HDRV")) {
        const std::uint8_t mode = script_.byte();
        if ((mode & 1) == 0)
            return frameReply(mode);
    }
    std::size_t length = script_.byte();
    if (length == kUnplugLength) {
        unplugged_ = true;
        return {};
    }
    if (length == kLongLength)
        length = script_.word();
    return script_.take(length);
}

// A frame built around the next piece of the script. The mode's bits:
//   1  (bit 1) the payload cut or filled with zeros to the size the request expects
//   2  (bit 2) total length from the script instead of the true one
//   3  (bit 3) header size from the script instead of 16
//   4  (bit 4) code from the script instead of the request's
//   5  (bit 5) an error reply: code 192 and a 32-bit error index from the script as payload
//   6  (bit 6) checksum from the script instead of the true one
//   7  (bit 7) another raw piece behind the frame
QByteArray ScriptedBridge::frameReply(std::uint8_t mode) {
    const std::uint16_t requestCode =
        request_.size() >= FrameHeaderSize
            ? static_cast<std::uint16_t>(static_cast<std::uint8_t>(request_[12]) |
                                         (static_cast<std::uint8_t>(request_[13]) << 8))
            : 0;
    QByteArray payload = script_.piece();
    std::uint16_t code = requestCode;
    if (mode & (1 << 5)) {
        code = ErrorReplyCode;
        payload = script_.take(4).leftJustified(4, '\0');
    } else if (mode & (1 << 1)) {
        payload = payload.leftJustified(expectedPayload(requestCode), '\0', true);
    }
    payload.truncate(FrameMaxPayload);

    HdrvHeader header;
    header.totalLength = static_cast<std::uint16_t>(FrameHeaderSize + payload.size());
    if (mode & (1 << 2))
        header.totalLength = script_.word();
    if (mode & (1 << 3))
        header.headerSize = script_.word();
    if (mode & (1 << 4))
        code = script_.word();
    header.code = code;

    QByteArray frame(FrameHeaderSize, '\0');
    frame += payload;
    auto *bytes = reinterpret_cast<std::uint8_t *>(frame.data());
    header.checksum = 0;
    header.store(bytes);
    header.checksum =
        static_cast<std::uint16_t>(~InternetChecksum(bytes, static_cast<std::size_t>(frame.size())));
    if (mode & (1 << 6))
        header.checksum = script_.word();
    header.store(bytes);
    if (mode & (1 << 7))
        frame += script_.piece();
    return frame;
}
