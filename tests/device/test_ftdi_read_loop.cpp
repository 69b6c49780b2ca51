#include "device/ftdi_d2xx.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// A bridge that has `pending` bytes waiting and hands over at most `perPoll` of them per poll,
// following a script of what arrives at each poll ("!" is an error).
struct FakeBridge {
    QList<QByteArray> arrivals;
    QByteArray pending;
    int polls = 0;
    std::uint32_t largestRoom = 0;

    int operator()(std::uint8_t *into, std::uint32_t room) {
        largestRoom = std::max(largestRoom, room);
        if (polls < arrivals.size()) {
            if (arrivals[polls] == "!") {
                ++polls;
                return -1;
            }
            pending += arrivals[polls];
        }
        ++polls;
        const int count = std::min<int>(static_cast<int>(room), pending.size());
        std::memcpy(into, pending.constData(), static_cast<std::size_t>(count));
        pending.remove(0, count);
        return count;
    }
};

TEST(FtdiReadLoop, ReadsUntilNBytesOrTheDeadline) {
    const struct {
        const char *name;
        QList<QByteArray> arrivals;
        std::uint32_t n;
        QByteArray expected;
        bool failed;
        bool timedOut;
    } cases[] = {
        {"whole reply at once", {"WIFI-1.02"}, 9, "WIFI-1.02", false, false},
        {"reply in pieces with gaps", {"WIF", "", "", "I-1", "", ".02"}, 9, "WIFI-1.02", false, false},
        {"more than asked: the rest stays", {"ABCDEF"}, 4, "ABCD", false, false},
        {"nothing", {}, 9, "", false, true},
        {"short reply", {"DHCP=1;"}, 8, "DHCP=1;", false, true},
        {"error after part", {"AB", "!"}, 6, "AB", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        FakeBridge bridge;
        bridge.arrivals = c.arrivals;
        std::uint8_t buffer[16];
        std::memset(buffer, 0xEE, sizeof buffer);

        const ReadResult result = ReadUntilDeadline(std::ref(bridge), clock, buffer, c.n, 500);

        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), static_cast<int>(result.received)),
                  c.expected);
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_EQ(buffer[c.n], 0xEE) << "nothing written past n";
        EXPECT_LE(bridge.largestRoom, c.n);
        if (c.timedOut) {
            EXPECT_GE(clock.now(), 500);
            EXPECT_LE(clock.now(), 501);
        } else {
            EXPECT_LT(clock.now(), 10) << "a complete reply does not wait";
        }
        if (c.expected == "ABCD") {
            EXPECT_EQ(bridge.pending, "EF");
        }
    }
}

} // namespace
