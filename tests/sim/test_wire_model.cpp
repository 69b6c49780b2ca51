#include "sim/virtual_d2xx.h"

#include <gtest/gtest.h>

namespace {

// The wire model on virtual time: bytes cost 10 µs each way, the unit thinks 2 ms, and the bridge
// sends a reply in 64-byte packets, a short one 1 ms after its first byte.
struct Wire : ::testing::Test {
    void SetUp() override {
        unit.firmwareVersion = "1.01";
        driver.setWire(WireModel{});
        ASSERT_EQ(driver.FT_Open(0, &handle), FT_OK);
        ASSERT_EQ(driver.FT_SetTimeouts(handle, 500, 500), FT_OK);
    }
    void write(const QByteArray &bytes) {
        FT_DWORD written = 0;
        ASSERT_EQ(driver.FT_Write(handle, bytes.constData(), static_cast<FT_DWORD>(bytes.size()), &written),
                  FT_OK);
    }
    FT_DWORD queued() {
        FT_DWORD count = 0;
        EXPECT_EQ(driver.FT_GetQueueStatus(handle, &count), FT_OK);
        return count;
    }
    QByteArray read(FT_DWORD length) {
        QByteArray into(static_cast<qsizetype>(length), '\0');
        FT_DWORD received = 0;
        EXPECT_EQ(driver.FT_Read(handle, into.data(), length, &received), FT_OK);
        return into.left(static_cast<qsizetype>(received));
    }

    VirtualClock clock;
    VirtualD2xx driver{clock};
    VirtualUnit &unit = driver.addDevice();
    FT_HANDLE handle = nullptr;
};

TEST_F(Wire, AShortReplyWaitsForTheLatencyTimer) {
    write("FL_READ_VERSION$"); // 16 bytes: 160 µs
    // The unit starts answering at 2160 µs; the first byte is at the bridge at 2170 µs.
    clock.sleepMicros(3169);
    EXPECT_EQ(queued(), 0u);
    clock.sleepMicros(1);
    EXPECT_EQ(queued(), 9u);
    EXPECT_EQ(read(9), "WIFI-1.01");
    EXPECT_EQ(driver.wireMicros(), 3170);
}

TEST_F(Wire, ALongReplyComesInFullPacketsAndAShortLastOne) {
    unit.debugLog = QByteArray(300, 'x');
    write("DEBUG_READ_LOG,0,250$"); // 21 bytes: the reply starts at 2210 µs
    const struct {
        std::int64_t at;
        FT_DWORD queued;
    } arrivals[] = {{2849, 0}, {2850, 64}, {3490, 128}, {4130, 192}, {5139, 192}, {5140, 250}};
    for (const auto &a : arrivals) {
        clock.sleepMicros(a.at - clock.nowMicros());
        EXPECT_EQ(queued(), a.queued) << "at " << a.at << " µs";
    }
    EXPECT_EQ(driver.wireMicros(), 5140);
}

TEST_F(Wire, AReadWaitsUntilItsBytesArriveOrTheTimeOut) {
    write("FL_READ_VERSION$");
    EXPECT_EQ(read(9), "WIFI-1.01");
    EXPECT_EQ(clock.nowMicros(), 3170) << "the read returns with the packet";

    write("FL_READ_VERSION$");
    const std::int64_t start = clock.nowMicros();
    EXPECT_EQ(read(12), "WIFI-1.01");
    EXPECT_EQ(clock.nowMicros() - start, 500 * 1000) << "a read asking more than comes sits out the time-out";
}

TEST_F(Wire, APurgeDropsWhatReachedTheBridgeButNotWhatIsStillComing) {
    write("FL_READ_VERSION$");
    clock.sleepMicros(2175); // the first byte is at the bridge, its packet not yet sent
    ASSERT_EQ(driver.FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
    clock.sleepMicros(5000);
    EXPECT_EQ(queued(), 0u);

    write("FL_READ_VERSION$");
    ASSERT_EQ(driver.FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK); // the unit is still thinking
    clock.sleepMicros(5000);
    EXPECT_EQ(read(9), "WIFI-1.01") << "a late reply still arrives after the purge";
}

TEST_F(Wire, TheCommandsBytesAndTheThinkTimeCountEvenWithoutAReply) {
    unit.setFault("GDHCP", Fault::NoReply);
    write("GDHCP$");
    EXPECT_EQ(driver.wireMicros(), 60 + 2000);
    write("GDH");
    EXPECT_EQ(driver.wireMicros(), 60 + 2000 + 30) << "half a command: no think time yet";
}

// A reply that breaks in two: the bytes behind the break come after the pause, in a packet of their
// own, and a read that asks for all of them waits for them.
TEST_F(Wire, ABrokenReplyHandsItsRestOverAfterThePause) {
    driver.splits().splitReply(0, 4, 5000);
    write("FL_READ_VERSION$"); // the first byte at the bridge at 2170 µs
    clock.sleepMicros(3170 - clock.nowMicros());
    EXPECT_EQ(queued(), 4u);
    // "-1.01" reaches the bridge 5 ms late: from 2210 + 5000 µs, handed over 1 ms after.
    clock.sleepMicros(8209 - clock.nowMicros());
    EXPECT_EQ(queued(), 4u);
    clock.sleepMicros(1);
    EXPECT_EQ(queued(), 9u);
    EXPECT_EQ(read(9), "WIFI-1.01");
}

// Without the wire model the first piece is there at once and the rest after the pause.
TEST(ReplySplitsAtOnce, TheRestComesAfterThePauseAndAReadWaitsForIt) {
    VirtualClock clock;
    VirtualD2xx driver{clock};
    VirtualUnit &unit = driver.addDevice();
    unit.firmwareVersion = "1.01";
    FT_HANDLE handle = nullptr;
    ASSERT_EQ(driver.FT_Open(0, &handle), FT_OK);
    driver.splits().splitReply(1, 7, 3000); // the second reply from now
    FT_DWORD written = 0;
    char buffer[16] = {};
    FT_DWORD received = 0;
    for (int reply = 0; reply < 2; ++reply) {
        const std::int64_t start = clock.nowMicros();
        ASSERT_EQ(driver.FT_Write(handle, "FL_READ_VERSION$", 16, &written), FT_OK);
        FT_DWORD queued = 0;
        ASSERT_EQ(driver.FT_GetQueueStatus(handle, &queued), FT_OK);
        EXPECT_EQ(queued, reply == 0 ? 9u : 7u);
        ASSERT_EQ(driver.FT_Read(handle, buffer, 9, &received), FT_OK);
        EXPECT_EQ(QByteArray(buffer, static_cast<int>(received)), "WIFI-1.01");
        EXPECT_EQ(clock.nowMicros() - start, reply == 0 ? 0 : 3000);
    }
    EXPECT_EQ(driver.splits().repliesSeen(), 2);
}

// Random breaks are the same for the same seed, fall inside the reply and keep to the pause.
TEST(ReplySplitsAtRandom, TheSameSeedGivesTheSameBreaks) {
    const QByteArray reply = "WFPOINT=depot;";
    const auto breaks = [&](std::uint32_t seed) {
        ReplySplits splits;
        splits.splitAtRandom(seed, 20000);
        QList<QPair<int, qint64>> made;
        for (int i = 0; i < 50; ++i) {
            const std::optional<ReplySplit> split = splits.next(reply);
            EXPECT_TRUE(split.has_value());
            if (!split)
                return made;
            EXPECT_GE(split->at, 1);
            EXPECT_LT(split->at, reply.size());
            EXPECT_GE(split->pauseMicros, 0);
            EXPECT_LE(split->pauseMicros, 20000);
            made.append({split->at, split->pauseMicros});
        }
        return made;
    };
    EXPECT_EQ(breaks(7), breaks(7));
    EXPECT_NE(breaks(7), breaks(8));
    ReplySplits splits;
    splits.splitAtRandom(7, 20000);
    EXPECT_FALSE(splits.next("x").has_value()) << "one byte cannot break";
}

} // namespace
