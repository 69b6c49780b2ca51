#include "device/read_loop.h"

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

    // Adds the arrivals scripted for this poll to pending, then hands over what fits into room.
    // Past the end of the script a poll only drains pending, and returns 0 once that is empty.
    int operator()(std::uint8_t *into, std::uint32_t room) {
        largestRoom = std::max(largestRoom, room);
        if (polls < arrivals.size()) {
            if (arrivals[polls] == "!") {
                // Counted before returning, so that the next poll moves on in the script instead
                // of meeting the same error again.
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
        // Judged by the clock alone; of the result only received and failed are checked.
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

        // std::ref keeps the polls on this very bridge, whose largestRoom and pending are looked
        // at afterwards.
        const ReadResult result = ReadUntilDeadline(std::ref(bridge), clock, buffer, c.n, 500);

        // Bytes that came before an error still count: "AB" followed by "!" gives received 2 with
        // failed set.
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), static_cast<int>(result.received)),
                  c.expected);
        EXPECT_EQ(result.failed, c.failed);
        EXPECT_EQ(buffer[c.n], 0xEE) << "nothing written past n";
        EXPECT_LE(bridge.largestRoom, c.n);
        if (c.timedOut) {
            EXPECT_GE(clock.now(), 500);
            EXPECT_LE(clock.now(), 501);
        } else {
            // The reply in pieces needs six polls, three of them empty, so the pauses between
            // polls must stay short as well.
            EXPECT_LT(clock.now(), 10) << "a complete reply does not wait";
        }
        if (c.expected == "ABCD") {
            EXPECT_EQ(bridge.pending, "EF");
        }
    }
}

// Asking libftdi how much is there means reading it: those bytes are held and handed over first,
// in order, by the next read; a purge drops them.
TEST(FtdiReadAhead, HeldBytesComeFirstAndAPurgeDropsThem) {
    FakeBridge bridge;
    bridge.arrivals = {"SERIP=", "1.2", "", ".3.4;", "late"};
    ReadAhead ahead(std::ref(bridge));

    EXPECT_EQ(ahead.queued(), 6);
    // A second poll adds "1.2" to the 6 bytes already held, which makes 9.
    EXPECT_EQ(ahead.queued(), 9);
    std::uint8_t into[32] = {};
    EXPECT_EQ(ahead.take(into, 4), 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(into), 4), "SERI");
    EXPECT_EQ(ahead.queued(), 5) << "nothing new arrived";

    // Through the read loop: the held bytes, then the bridge's.
    VirtualClock clock;
    // Five held bytes, "P=1.2", and the five of the next arrival, ".3.4;", make up the 10 asked
    // for.
    const ReadResult result =
        ReadUntilDeadline([&ahead](std::uint8_t *to, std::uint32_t room) { return ahead.take(to, room); },
                          clock, into, 10, 500);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(into), static_cast<int>(result.received)), "P=1.2.3.4;");

    EXPECT_EQ(ahead.queued(), 4);
    ahead.clear();
    EXPECT_EQ(ahead.queued(), 0);

    bridge.arrivals = {"!"};
    // Starts the new script at its first entry; the five earlier polls had already run past it.
    bridge.polls = 0;
    EXPECT_LT(ahead.queued(), 0) << "a bridge error is reported";
}

} // namespace
