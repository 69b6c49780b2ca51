#pragma once

#include "device/device_link.h"
#include "record/command_info.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// The framed exchange of newer firmware: one request / reply transaction of a 16-byte header and a
// payload, protected by the Internet checksum. It knows nothing of what the payload means.

constexpr int FrameBufferSize = 1024;
constexpr int FrameHeaderSize = 16;
constexpr int FrameMaxPayload = FrameBufferSize - FrameHeaderSize;
constexpr std::uint16_t ErrorReplyCode = 192;
// An error reply is a header and a 32-bit error index.
constexpr int ErrorReplySize = FrameHeaderSize + 4;
constexpr int FrameAttempts = 5;
constexpr int FrameChunkSize = 64;
constexpr int FrameChunkPauseMs = 10;
constexpr int FrameRetryPauseMs = 100;

using FrameBuffer = std::uint8_t[FrameBufferSize];

// The header every frame starts with; all fields little-endian on the wire.
struct HdrvHeader {
    char magic[8] = {'H', 'D', 'R', 'V', '1', '.', '0', '\0'};
    std::uint16_t totalLength = 0;
    std::uint16_t headerSize = FrameHeaderSize;
    std::uint16_t code = 0;
    std::uint16_t checksum = 0;

    static HdrvHeader parse(const std::uint8_t *bytes);
    void store(std::uint8_t *bytes) const;
};

// The ones' complement sum of the bytes taken as little-endian 16-bit words (an odd last byte is
// the low byte of a final word), with end-around carry; not yet complemented.
std::uint16_t InternetChecksum(const std::uint8_t *bytes, std::size_t length);

// Builds a request header in front of the payload already at offset 16, its checksum included.
void BuildFrameHeader(std::uint8_t *frame, std::uint16_t code, std::uint16_t requestPayloadLength);

// Shows a failure in the status line: red, with the given text.
void ShowErrorStatus(CommandInfo &status, const QString &text);
void ShowErrorStatus(CommandInfo &status, const TextPair &text);

namespace FrameTexts {
// Five attempts went by without a whole reply.
QString readFailed();
// A reply of the right size that fails a check, or an error reply we cannot place.
QString badReply();
// The unit's own error texts by error index; an index the table does not hold gives badReply().
QString errorText(std::uint32_t index);
} // namespace FrameTexts

// One transaction. The request payload sits at offset 16 of frame. On true, frame holds the reply
// header and, from offset 16, replyPayloadLength bytes of payload; the link stays open. On false the
// red failure text is in status and the link is closed.
bool ExchangeFrame(DeviceLink &link, CommandInfo &status, FrameBuffer &frame, std::uint16_t code,
                   std::uint16_t requestPayloadLength, std::uint16_t replyPayloadLength);
