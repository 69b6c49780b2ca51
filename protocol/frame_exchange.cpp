#include "protocol/frame_exchange.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>

namespace {

std::uint16_t get16(const std::uint8_t *p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t get32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void put16(std::uint8_t *p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

bool fail(DeviceLink &link, CommandInfo &status, const QString &text) {
    ShowErrorStatus(status, text);
    link.Close();
    return false;
}

} // namespace

HdrvHeader HdrvHeader::parse(const std::uint8_t *bytes) {
    HdrvHeader header;
    std::memcpy(header.magic, bytes, sizeof header.magic);
    header.totalLength = get16(bytes + 8);
    header.headerSize = get16(bytes + 10);
    header.code = get16(bytes + 12);
    header.checksum = get16(bytes + 14);
    return header;
}

void HdrvHeader::store(std::uint8_t *bytes) const {
    std::memcpy(bytes, magic, sizeof magic);
    put16(bytes + 8, totalLength);
    put16(bytes + 10, headerSize);
    put16(bytes + 12, code);
    put16(bytes + 14, checksum);
}

std::uint16_t InternetChecksum(const std::uint8_t *bytes, std::size_t length) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
        sum += get16(bytes + i);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    if (i < length) {
        sum += bytes[i];
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(sum);
}

void BuildFrameHeader(std::uint8_t *frame, std::uint16_t code, std::uint16_t requestPayloadLength) {
    HdrvHeader header;
    header.totalLength = static_cast<std::uint16_t>(FrameHeaderSize + requestPayloadLength);
    header.code = code;
    header.checksum = 0;
    header.store(frame);
    const std::uint16_t sum = InternetChecksum(frame, header.totalLength);
    put16(frame + 14, static_cast<std::uint16_t>(~sum));
}

void ShowErrorStatus(CommandInfo &status, const QString &text) {
    status.show(text, CommandInfo::Colour::Red);
}

QString FrameTexts::readFailed() {
    return QCoreApplication::translate("FrameTexts", "Ошибка при считывании параметров.");
}

QString FrameTexts::badReply() {
    return QCoreApplication::translate("FrameTexts", "Неверный ответ прибора.");
}

QString FrameTexts::errorText(std::uint32_t index) {
    switch (index) {
    case 0:
        return QString();
    case 1:
        return QCoreApplication::translate("FrameTexts", "Ошибка длинны");
    case 2:
        return QCoreApplication::translate("FrameTexts", "Ошибка в заголовке");
    case 3:
        return QCoreApplication::translate("FrameTexts", "Внутренняя ошибка");
    case 4:
        return QCoreApplication::translate("FrameTexts", "Ошибка CRC");
    case 5:
        return QCoreApplication::translate("FrameTexts", "Ошибка при сохранении параметров");
    default:
        // The table has six entries; anything else is an answer we cannot place.
        return badReply();
    }
}

namespace {

// A reply of the expected size ends the read by its count. The only other reply judged at once is
// a whole error reply, shorter than a record asked for: its header says 20 bytes and 20 are in.
// A header's length field alone proves nothing: one that understates its frame would cut the
// reply short, where the plain read takes the whole expected size and judges it.
ReplyEnd wholeErrorReply() {
    return ReplyEnd::when(ErrorReplySize, [](const std::uint8_t *bytes, std::uint32_t received) {
        return received == ErrorReplySize && get16(bytes + 8) == ErrorReplySize &&
               get16(bytes + 12) == ErrorReplyCode;
    });
}

} // namespace

bool ExchangeFrame(DeviceLink &link, CommandInfo &status, FrameBuffer &frame, std::uint16_t code,
                   std::uint16_t requestPayloadLength, std::uint16_t replyPayloadLength) {
    // Both frames must fit the one buffer; callers pass fixed record sizes, so this only guards
    // against a caller's mistake, never against the unit.
    if (requestPayloadLength > FrameMaxPayload || replyPayloadLength > FrameMaxPayload)
        return fail(link, status, FrameTexts::readFailed());

    const std::uint32_t requestSize = FrameHeaderSize + requestPayloadLength;
    const std::uint32_t expected = FrameHeaderSize + replyPayloadLength;
    Clock &clock = link.clock();

    std::uint32_t received = 0;
    bool judged = false;
    for (int attempt = 1; attempt <= FrameAttempts && !judged; ++attempt) {
        // The previous attempt's read overwrote the header, so it is built again every time.
        BuildFrameHeader(frame, code, requestPayloadLength);
        link.Purge();
        std::uint32_t offset = 0;
        while (requestSize - offset > FrameChunkSize) {
            link.WriteRaw(frame + offset, FrameChunkSize);
            offset += FrameChunkSize;
            clock.sleep(FrameChunkPauseMs);
        }
        link.WriteRaw(frame + offset, requestSize - offset);

        std::memset(frame, 0, expected);
        received = link.Read(frame, expected, wholeErrorReply());
        if (received == expected || (received == ErrorReplySize && get16(frame + 12) == ErrorReplyCode)) {
            judged = true;
        } else {
            clock.sleep(FrameRetryPauseMs);
        }
    }
    if (!judged)
        return fail(link, status, FrameTexts::readFailed());

    // A reply that announces more than arrived (an error reply to a write) brings the rest behind
    // what is held, never past the buffer.
    std::uint32_t held = received;
    const HdrvHeader first = HdrvHeader::parse(frame);
    if (first.totalLength > held) {
        const std::uint32_t missing =
            std::min<std::uint32_t>(first.totalLength - held, FrameBufferSize - held);
        held += link.Read(frame + held, missing);
    }

    const HdrvHeader reply = HdrvHeader::parse(frame);
    if (reply.totalLength == expected && reply.headerSize == FrameHeaderSize && reply.code == code &&
        InternetChecksum(frame, expected) == 0xFFFF)
        return true;

    // The error index counts only when all of the error reply arrived; otherwise offset 16 would
    // still hold what is left of the request.
    if (reply.code == ErrorReplyCode && held >= ErrorReplySize)
        return fail(link, status, FrameTexts::errorText(get32(frame + FrameHeaderSize)));
    return fail(link, status, FrameTexts::badReply());
}
