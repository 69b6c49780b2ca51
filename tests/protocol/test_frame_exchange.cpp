/*
 * Exercises one request and reply transaction of the framed protocol against a scripted unit that
 * runs on virtual time. A test gives the unit an answer function, then exchange() puts a patterned
 * payload behind the header space and hands the frame to ExchangeFrame. Afterwards the test looks
 * at the result, the status text, the link state, the unit's logs and the elapsed milliseconds.
 * Replies are built whole, then tampered with and, where the checksum must still hold, sealed
 * again, so that a failure row can aim at one check. The link has to be open before an exchange,
 * which SetUp() sees to.
 */
#include "protocol/frame_exchange.h"
#include "tests/protocol/test_frame_fake_unit.h"

#include <gtest/gtest.h>

#include <cstring>

// The payload goes in before the header is built, because the checksum in the header also covers
// the payload bytes. The payload has to fit behind the header in FrameBufferSize bytes.
QByteArray replyFrame(std::uint16_t code, const QByteArray &payload) {
    std::uint8_t frame[FrameBufferSize] = {};
    std::memcpy(frame + FrameHeaderSize, payload.constData(), payload.size());
    BuildFrameHeader(frame, code, static_cast<std::uint16_t>(payload.size()));
    return QByteArray(reinterpret_cast<const char *>(frame), FrameHeaderSize + payload.size());
}

// The index travels as a little-endian 32-bit payload at offset 16, so this reply is 20 bytes long
// whatever the request expected.
QByteArray errorReply(std::uint32_t index) {
    QByteArray payload(4, '\0');
    setLe32(payload, 0, index);
    return replyFrame(ErrorReplyCode, payload);
}

namespace {

QByteArray fromHex(const char *hex) {
    return QByteArray::fromHex(hex);
}

// Re-seals a tampered reply so that only the intended field is wrong.
QByteArray resealed(QByteArray frame) {
    // The checksum field at offset 14 must be zero while summing, or the old checksum would be
    // counted into the new one.
    setLe16(frame, 14, 0);
    const auto sum =
        InternetChecksum(reinterpret_cast<const std::uint8_t *>(frame.constData()), frame.size());
    // Storing the complement makes the finished frame sum to 0xFFFF, which is how a receiver can
    // check it without knowing where the field lies.
    setLe16(frame, 14, static_cast<std::uint16_t>(~sum));
    return frame;
}

// Starts 3, 10, 17, 24. Since 7 is odd, no value repeats within 256 bytes, so a lost or shifted
// byte shows up in a comparison.
QByteArray payloadPattern(int size) {
    QByteArray payload(size, '\0');
    for (int i = 0; i < size; ++i)
        payload[i] = char(i * 7 + 3);
    return payload;
}

// Bytes pair up as little-endian words and carries are added back at the bottom. For the last row
// 0xFFFF + 0xFFFF + 0x00FF is 0x200FD, and 0x00FD + 2 gives 0x00FF.
TEST(InternetChecksum, KnownVectors) {
    struct Case {
        const char *hex;
        std::uint16_t sum;
    } cases[] = {
        {"", 0x0000},           {"01", 0x0001}, // odd length: last byte is a low byte
        {"010203", 0x0204},                     // 0x0201 + 0x0003
        {"ffff0100", 0x0001},                   // end-around carry
        {"ffffffffff", 0x00FF},                 // 0xFFFF + 0xFFFF + 0x00FF, folded twice
    };
    for (const auto &c : cases) {
        const QByteArray bytes = fromHex(c.hex);
        const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
        EXPECT_EQ(InternetChecksum(data, bytes.size()), c.sum) << c.hex;
    }
}

// For code 0 the words before the checksum add up to 0xC91B, whose complement 0x36E4 is stored as
// e4 36. Code 1 raises the sum by one and so lowers the checksum to 0x36E3.
TEST(HdrvHeader, HeaderOnlyRequestsMatchTheUnitsBytes) {
    struct Case {
        std::uint16_t code;
        const char *hex;
    } cases[] = {
        {0, "48445256312e300010001000"
            "0000e436"},
        {1, "48445256312e300010001000"
            "0100e336"},
    };
    for (const auto &c : cases) {
        std::uint8_t frame[FrameHeaderSize];
        // Starting from 0xAA instead of zero exposes any header byte that BuildFrameHeader leaves
        // unwritten, and any stale checksum bytes it would sum.
        std::memset(frame, 0xAA, sizeof frame);
        BuildFrameHeader(frame, c.code, 0);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(frame), sizeof frame), fromHex(c.hex)) << c.code;
        EXPECT_EQ(InternetChecksum(frame, sizeof frame), 0xFFFF);
    }
}

// With a 19-byte frame the last byte has no partner and counts as a low byte, so both building and
// checking must treat it the same way.
TEST(HdrvHeader, OddLengthFrameSumsToAllOnes) {
    std::uint8_t frame[FrameHeaderSize + 3] = {};
    frame[16] = 0x12;
    frame[17] = 0x34;
    frame[18] = 0x56;
    BuildFrameHeader(frame, 131, 3);
    EXPECT_EQ(InternetChecksum(frame, sizeof frame), 0xFFFF);
    // Flipping the odd last byte must show in the sum.
    frame[18] ^= 0x01;
    EXPECT_NE(InternetChecksum(frame, sizeof frame), 0xFFFF);
}

class FrameExchangeTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test goes on with a closed
    // link.
    void SetUp() override { ASSERT_TRUE(link.Open()); }

    // Runs one transaction with a request payload of requestLength bytes (a recognisable pattern).
    bool exchange(std::uint16_t code, std::uint16_t requestLength, std::uint16_t replyLength) {
        // Clears what an earlier exchange in the same test left behind, since the reply is
        // received into the same buffer.
        std::memset(frame, 0, sizeof frame);
        const QByteArray payload = payloadPattern(requestLength);
        std::memcpy(frame + FrameHeaderSize, payload.constData(), payload.size());
        // Taken right before the call, so elapsed() counts only this exchange, even when a test
        // runs several on one clock.
        start = clock.now();
        return ExchangeFrame(link, status, frame, code, requestLength, replyLength);
    }
    std::int64_t elapsed() const { return clock.now() - start; }

    // Members are built in this order and destroyed in reverse: the unit keeps a reference to the
    // clock, and the link is built from both, so the link has to stay last of the three.
    VirtualClock clock;
    FakeFrameUnit unit{clock};
    DeviceLink link{unit, clock};
    CommandInfo status;
    FrameBuffer frame = {};
    std::int64_t start = 0;
};

// Zero elapsed time holds because a 16-byte request is a single chunk and the unit's reads advance
// the clock only when they come up short.
TEST_F(FrameExchangeTest, CorrectReplyIsAcceptedAndLeavesTheLinkOpen) {
    const QByteArray payload = payloadPattern(28);
    unit.answer = [&](const QByteArray &request) {
        EXPECT_EQ(request, fromHex("48445256312e300010001000"
                                   "0000e436"));
        return replyFrame(0, payload);
    };
    // A text set beforehand shows that success leaves the status line alone.
    status.show("before", CommandInfo::Colour::Black);

    ASSERT_TRUE(exchange(0, 0, 28));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(frame + 16), 28), payload);
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(unit.requests.size(), 1u);
    EXPECT_EQ(unit.purges, 1);
    EXPECT_EQ(status.text(), "before");
    EXPECT_EQ(elapsed(), 0);
}

TEST_F(FrameExchangeTest, ForeignMagicIsNotExamined) {
    QByteArray reply = replyFrame(2, payloadPattern(20));
    reply.replace(0, 8, "XXXXXXXX");
    // Without a fresh checksum the reply would fail for its sum, and the test would say nothing
    // about the magic.
    reply = resealed(reply);
    unit.answer = [&](const QByteArray &) { return reply; };
    EXPECT_TRUE(exchange(2, 0, 20));
}

// The row with 49 bytes makes a 65-byte frame, one more than a chunk holds, so it goes out as 64
// and 1. Pauses lie between chunks only: three chunks cost 20 ms, not 30.
TEST_F(FrameExchangeTest, ChunksOf64WithTenMillisecondPauses) {
    struct Case {
        int payload;
        std::vector<int> chunks;
    } cases[] = {
        {124, {64, 64, 12}}, // record 1 written: 140 bytes
        {0, {16}},           // header only: one chunk, no pause
        {112, {64, 64}},     // exactly two chunks: one pause
        {49, {64, 1}},
    };
    for (const auto &c : cases) {
        // The unit's purge does not empty the chunk log, so chunks of the previous row would be
        // counted too.
        unit.chunks.clear();
        // Echoes the request's code from offset 12, as a reply with another code would be refused.
        unit.answer = [](const QByteArray &request) { return replyFrame(le16(request, 12), {}); };
        ASSERT_TRUE(exchange(129, c.payload, 0)) << c.payload;
        ASSERT_EQ(unit.chunks.size(), c.chunks.size()) << c.payload;
        QByteArray sent;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(unit.chunks[i].bytes.size(), c.chunks[i]);
            EXPECT_EQ(unit.chunks[i].at - start, std::int64_t(10 * i));
            sent += unit.chunks[i].bytes;
        }
        EXPECT_EQ(le16(sent, 8), 16 + c.payload);
        EXPECT_EQ(sent.mid(16), payloadPattern(c.payload));
        EXPECT_EQ(elapsed(), 10 * std::int64_t(c.chunks.size() - 1));
    }
}

TEST_F(FrameExchangeTest, MissingRepliesAreRetriedWithTheSameFrame) {
    int calls = 0;
    unit.answer = [&](const QByteArray &request) {
        // Silence, then the first half of a reply, then a whole one.
        ++calls;
        if (calls == 1)
            return QByteArray();
        // Eight bytes are not even a whole header, so this attempt counts as a missing reply and
        // not as a bad one.
        if (calls == 2)
            return replyFrame(le16(request, 12), {}).left(8);
        return replyFrame(le16(request, 12), {});
    };
    ASSERT_TRUE(exchange(130, 20, 0));
    ASSERT_EQ(unit.requests.size(), 3u);
    EXPECT_EQ(unit.requests[1], unit.requests[0]);
    EXPECT_EQ(unit.requests[2], unit.requests[0]);
    // One purge per attempt, so leftovers of a cut reply cannot run into the next one.
    EXPECT_EQ(unit.purges, 3);
    // Two failed attempts: each a read time-out and a 100 ms pause.
    EXPECT_EQ(elapsed(), 2 * (500 + 100));
}

// Attempts is 5 for replies that never arrive whole and 1 for replies refused on sight. The value
// 5 also switches on the timing check in the test.
struct FailureCase {
    const char *name;
    std::uint16_t code;
    int requestLength;
    int replyLength;
    std::function<QByteArray(const QByteArray &request)> answer;
    QString text;
    std::size_t attempts;
};

// A case shows as its name in test listings, not as a dump of its bytes.
void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

// Offset 8 holds the total length, 10 the header size and 12 the code. Sealing again keeps the
// checksum right, so the refusal must come from the changed field itself.
QByteArray tamper(const QByteArray &request, int replyLength, int offset, std::uint16_t value) {
    QByteArray reply = replyFrame(le16(request, 12), payloadPattern(replyLength));
    setLe16(reply, offset, value);
    return resealed(reply);
}

const QString readFailed = "Ошибка при считывании параметров.";
const QString badReply = "Неверный ответ прибора.";

class FrameFailureTest : public FrameExchangeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FrameFailureTest, EndsWithItsTextTheLinkClosedAndFalse) {
    const FailureCase &c = GetParam();
    unit.answer = c.answer;
    // The row for error index 0 expects an empty text, which only proves something if the line was
    // not empty before.
    status.show("before", CommandInfo::Colour::Black);

    EXPECT_FALSE(exchange(c.code, c.requestLength, c.replyLength));
    EXPECT_EQ(status.text(), c.text);
    EXPECT_TRUE(status.isRed());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(unit.closes, 1);
    EXPECT_EQ(unit.requests.size(), c.attempts);
    // A tail read never reaches past the 1024-byte buffer.
    std::uint32_t lastAttemptReads = 0;
    // The unit clears this log at each purge, so only the reads of the last attempt are added up.
    for (const FT_DWORD n : unit.readsSincePurge)
        lastAttemptReads += n;
    EXPECT_LE(lastAttemptReads, std::uint32_t(FrameBufferSize));
    if (c.attempts == 5) {
        // The division gives the number of pauses between chunks. SilenceToAWrite has (16 + 124 -
        // 1) / 64 = 2, so it takes 3000 + 100 ms, while header-only requests take 3000 ms.
        EXPECT_EQ(elapsed(), 5 * (500 + 100) + 5 * 10 * ((16 + c.requestLength - 1) / 64));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FrameFailureTest,
    ::testing::Values(
        FailureCase{"Silence", 0, 0, 28, [](const QByteArray &) { return QByteArray(); }, readFailed, 5},
        FailureCase{"SilenceToAWrite", 129, 124, 0, [](const QByteArray &) { return QByteArray(); },
                    readFailed, 5},
        FailureCase{"Truncated", 1, 0, 124,
                    [](const QByteArray &r) { return replyFrame(le16(r, 12), payloadPattern(124)).left(100); },
                    readFailed, 5},
        FailureCase{"TwentyBytesThatAreNoErrorReply", 3, 0, 28,
                    [](const QByteArray &r) { return replyFrame(le16(r, 12), payloadPattern(4)); }, readFailed,
                    5},
        FailureCase{"FlippedPayloadBit", 1, 0, 124,
                    [](const QByteArray &r) {
                        QByteArray reply = replyFrame(le16(r, 12), payloadPattern(124));
                        // Left unsealed on purpose, so the checksum no longer matches the payload.
                        reply[70] = char(reply[70] ^ 0x10);
                        return reply;
                    },
                    badReply, 1},
        FailureCase{"WrongTotalLength", 0, 0, 28, [](const QByteArray &r) { return tamper(r, 28, 8, 40); },
                    badReply, 1},
        FailureCase{"WrongHeaderSize", 0, 0, 28, [](const QByteArray &r) { return tamper(r, 28, 10, 12); },
                    badReply, 1},
        FailureCase{"WrongCode", 0, 0, 28, [](const QByteArray &r) { return tamper(r, 28, 12, 1); }, badReply,
                    1},
        FailureCase{"ErrorReplyToARead", 2, 0, 20, [](const QByteArray &) { return errorReply(4); },
                    "Ошибка CRC", 1},
        FailureCase{"ErrorReplyIndexZero", 1, 0, 124, [](const QByteArray &) { return errorReply(0); }, "", 1},
        FailureCase{"ErrorReplyToAWrite", 128, 28, 0, [](const QByteArray &) { return errorReply(5); },
                    "Ошибка при сохранении параметров", 1},
        FailureCase{"ErrorReplyIndexOne", 130, 20, 0, [](const QByteArray &) { return errorReply(1); },
                    "Ошибка длинны", 1},
        FailureCase{"ErrorReplyIndexTwo", 0, 0, 28, [](const QByteArray &) { return errorReply(2); },
                    "Ошибка в заголовке", 1},
        FailureCase{"ErrorReplyIndexThree", 0, 0, 28, [](const QByteArray &) { return errorReply(3); },
                    "Внутренняя ошибка", 1},
        FailureCase{"ErrorIndexPastTheTable", 0, 0, 28, [](const QByteArray &) { return errorReply(6); },
                    badReply, 1},
        FailureCase{"ErrorIndexHuge", 131, 60, 0, [](const QByteArray &) { return errorReply(0xFFFFFFFF); },
                    badReply, 1},
        // A header-only error reply to a write carries no index (see also the test below).
        FailureCase{"HeaderOnlyErrorReply", 128, 28, 0,
                    [](const QByteArray &) { return replyFrame(ErrorReplyCode, {}); }, badReply, 1},
        // An error reply that announces 20 bytes but whose index never arrives.
        FailureCase{"ErrorReplyCutBeforeItsIndex", 128, 28, 0,
                    [](const QByteArray &) { return errorReply(4).left(16); }, badReply, 1},
        // A reply that claims to be huge: the tail read stays inside the buffer.
        FailureCase{"HugeAnnouncedLength", 129, 124, 0,
                    [](const QByteArray &r) {
                        // The frame itself is 16 bytes and correctly summed, but announces 65535.
                        // The 4000 bytes that follow are more than the buffer could take.
                        QByteArray reply = tamper(r, 0, 8, 0xFFFF);
                        return reply + QByteArray(4000, '\x55');
                    },
                    badReply, 1}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(FrameExchangeTest, HeaderOnlyErrorReplyWouldOtherwiseReadTheRequest) {
    // The fixture of the row above, made explicit: the request payload starts with what would be
    // index 4 ("Ошибка CRC") if offset 16 were read from a reply that never carried it.
    std::memset(frame, 0, sizeof frame);
    // The pattern from exchange() would begin 03 0a 11 18, an index far past the table that ends
    // in the same text anyway. Only a valid index such as 4 can tell the two paths apart.
    frame[16] = 4;
    unit.answer = [](const QByteArray &) { return replyFrame(ErrorReplyCode, {}); };
    // Called directly, since exchange() would overwrite the prepared payload.
    EXPECT_FALSE(ExchangeFrame(link, status, frame, 128, 28, 0));
    EXPECT_EQ(status.text(), badReply);
}

} // namespace
