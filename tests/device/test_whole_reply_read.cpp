#include "device/device_link.h"
#include "sim/virtual_d2xx.h"
#include "tests/support/stub_d2xx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct WholeReplyRead : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(link.Open()); }

    // Sends `command`, which the unit answers with `reply`, and reads it.
    QByteArray exchange(const QByteArray &command, const QByteArray &reply, std::uint32_t n,
                        const ReplyEnd &end) {
        unit.clearFaults();
        unit.setReply(command, reply);
        link.FormatCommand("%s", command.constData());
        link.Purge();
        link.Send();
        std::vector<std::uint8_t> area(n + 1, 0xEE);
        start = clock.nowMicros();
        const std::uint32_t received = link.Read(area.data(), n, end);
        EXPECT_EQ(area[n], 0xEE) << "nothing written past n";
        EXPECT_EQ(link.TransferCount, received);
        return QByteArray(reinterpret_cast<const char *>(area.data()), static_cast<qsizetype>(received));
    }
    std::int64_t elapsedMicros() const { return clock.nowMicros() - start; }

    VirtualClock clock;
    VirtualD2xx driver{clock};
    VirtualUnit &unit = driver.addDevice();
    DeviceLink link{driver, clock};
    std::int64_t start = 0;
};

// Replies that are there at once: a whole one is taken once the line has stayed quiet behind it,
// with whatever came with it; one that is not whole waits for the read time-out exactly as the
// plain read does.
constexpr std::int64_t Quiet = StrayPauseMs + HandOverMs;

TEST_F(WholeReplyRead, EndsWhenWholeAndOtherwiseAtTheTimeOut) {
    const struct {
        const char *name;
        QByteArray reply;
        std::uint32_t n;
        ReplyEnd end;
        ReadMode mode;
        QByteArray expected;
        std::int64_t ms;
    } cases[] = {
        {"count met, the bytes behind it come along", "ABCDEFxy", 1024, ReplyEnd::count(6), ReadMode::Whole,
         "ABCDEFxy", Quiet},
        {"count not met", "ABCDE", 1024, ReplyEnd::count(6), ReadMode::Whole, "ABCDE", 500},
        {"nothing at all", "", 1024, ReplyEnd::count(4), ReadMode::Whole, "", 500},
        {"no bytes asked for cannot be told from silence", "", 1024, ReplyEnd::count(0), ReadMode::Whole, "",
         500},
        {"closing byte", "SERPORT=2224;", 15, ReplyEnd::closedBy(';', 9), ReadMode::Whole, "SERPORT=2224;",
         Quiet},
        {"no closing byte", "SERIP=10.0.0.1", 23, ReplyEnd::closedBy(';', 7), ReadMode::Whole,
         "SERIP=10.0.0.1", 500},
        {"bytes behind the closing byte", "SERPORT=22;xy", 15, ReplyEnd::closedBy(';', 9), ReadMode::Whole,
         "SERPORT=22;xy", 500},
        {"closing byte too soon", ";", 15, ReplyEnd::closedBy(';', 9), ReadMode::Whole, ";", 500},
        {"n comes first", "ABCDEFGH", 4, ReplyEnd::closedBy(';', 1), ReadMode::Whole, "ABCD", 0},
        {"the prescribed read ignores the rule", "SERPORT=2224;", 15, ReplyEnd::closedBy(';', 9),
         ReadMode::Prescribed, "SERPORT=2224;", 500},
        {"no rule", "SERPORT=2224;", 15, ReplyEnd(), ReadMode::Whole, "SERPORT=2224;", 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.setReadMode(c.mode);
        EXPECT_EQ(exchange("GSERPORT$", c.reply, c.n, c.end), c.expected);
        EXPECT_EQ(elapsedMicros(), c.ms * 1000);
    }
}

TEST_F(WholeReplyRead, ACountOfTheWholeSizeIsThePlainRead) {
    driver.clearCalls();
    exchange("GSM_GET_SMS,1$", "12345", 5, ReplyEnd::count(5));
    EXPECT_EQ(driver.calls(), (QList<QByteArray>{"FT_Purge 3", "FT_Write 14", "FT_Read 5"}));
}

// On the wire a reply comes in packets: the read ends a quiet while after the packet that makes it
// whole.
TEST_F(WholeReplyRead, OnTheWireTheReadEndsWithThePacketThatCompletesTheReply) {
    driver.setWire(WireModel{});
    // "GSERPORT$": 9 bytes (90 µs), 2 ms to think, 13 reply bytes sent in one packet 1 ms after
    // its first byte reached the bridge (100 µs after the unit began).
    EXPECT_EQ(exchange("GSERPORT$", "SERPORT=2224;", 15, ReplyEnd::closedBy(';', 9)), "SERPORT=2224;");
    EXPECT_EQ(elapsedMicros(), 90 + 2000 + 10 + 1000 + Quiet * 1000);

    // A 250-byte chunk read against 1024: four packets, the last one short.
    const QByteArray chunk(250, 'c');
    const QByteArray command = "DEBUG_READ_LOG,0,250$"; // 21 bytes
    EXPECT_EQ(exchange(command, chunk, 1024, ReplyEnd::count(250)), chunk);
    EXPECT_EQ(elapsedMicros(), 210 + 2000 + 192 * 10 + 10 + 1000 + Quiet * 1000);

    link.setReadMode(ReadMode::Prescribed);
    EXPECT_EQ(exchange(command, chunk, 1024, ReplyEnd::count(250)), chunk);
    EXPECT_EQ(elapsedMicros(), 500 * 1000);
}

// A reply that breaks in two, at every byte and after pauses up to the longest its end can see
// through, is read exactly as the plain read that sits out its time-out reads it; stray bytes behind a
// whole reply too, as long as they come within the pause looked for behind such a reply.
TEST_F(WholeReplyRead, EveryBreakInAReplyGivesThePlainReadsBytes) {
    const struct {
        const char *name;
        QByteArray reply;
        std::uint32_t n;
        ReplyEnd end;
        int longestPauseMs; // the longest pause between the two pieces this end must see through
    } cases[] = {
        // A reply with no end of its own is the plain read, whatever the pause inside it.
        {"name holding the closing byte, no end known", "WFPOINT=ab;cd;", 44, ReplyEnd(), 490},
        {"counted chunk broken just short of the time-out", QByteArray(250, 'c'), 1024, ReplyEnd::count(250),
         490},
        {"closed value with stray bytes", "SERPORT=2224;\r\n", 15, ReplyEnd::closedBy(';', 9), StrayPauseMs},
        {"counted chunk with stray bytes", QByteArray(250, 'c') + "xy", 1024, ReplyEnd::count(250),
         StrayPauseMs},
    };
    for (const auto &c : cases) {
        for (const bool wire : {false, true}) {
            driver.setWire(wire ? std::optional<WireModel>(WireModel{}) : std::nullopt);
            for (int at = 1; at < c.reply.size(); ++at) {
                for (const int pauseMs : {0, 1, c.longestPauseMs}) {
                    SCOPED_TRACE(QStringLiteral("%1, %2, break at %3, pause %4 ms")
                                     .arg(c.name, wire ? "wire" : "at once")
                                     .arg(at)
                                     .arg(pauseMs)
                                     .toStdString());
                    link.setReadMode(ReadMode::Prescribed);
                    driver.splits().splitReply(0, at, pauseMs * 1000);
                    const QByteArray plain = exchange("GSERPORT$", c.reply, c.n, c.end);
                    link.setReadMode(ReadMode::Whole);
                    driver.splits().splitReply(0, at, pauseMs * 1000);
                    EXPECT_EQ(exchange("GSERPORT$", c.reply, c.n, c.end), plain);
                    EXPECT_EQ(plain, c.reply.left(static_cast<qsizetype>(c.n)));
                }
            }
        }
    }
}

// A driver that cannot say what it holds is read the plain way.
TEST(WholeReplyReadFallback, WithoutQueueStatusTheReadIsThePlainOne) {
    struct Driver : StubD2xx {
        FT_STATUS FT_Read(FT_HANDLE, void *, FT_DWORD length, FT_DWORD *received) override {
            reads.push_back(length);
            *received = 0;
            return FT_OK;
        }
        std::vector<FT_DWORD> reads;
    } driver;
    VirtualClock clock;
    DeviceLink link(driver, clock);
    ASSERT_TRUE(link.Open());
    std::uint8_t area[1024];
    EXPECT_EQ(link.Read(area, 1024, ReplyEnd::count(250)), 0u);
    EXPECT_EQ(driver.reads, std::vector<FT_DWORD>{1024});
}

} // namespace
