/*
 * Checks DeviceLink against a VirtualD2xx driver that logs its calls as text and a VirtualClock
 * that supplies the time, so the order of calls and the length of a wait can be compared exactly.
 * A typical exchange opens the link, formats a command into commandBuffer, purges, sends and
 * reads; the purge comes before the send so that old bytes are not taken for the new reply.
 * TransferCount then tells how much the last transfer moved. The CommandBufferRules tests look
 * only at the buffer and need no open link.
 */
#include "device/device_link.h"
#include "sim/virtual_d2xx.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const QList<QByteArray> ConfiguredOpen = {
    "FT_Open 0",
    "FT_SetDivisor 3",
    "FT_SetTimeouts 500 500",
    "FT_SetDataCharacteristics 8 0 0",
    "FT_SetFlowControl 0 0 0",
    "FT_SetLatencyTimer 1",
};

struct LinkFixture : ::testing::Test {
    // The driver takes the clock and the link takes both, so the order of declaration matters:
    // members are built top down and destroyed bottom up.
    VirtualClock clock;
    VirtualD2xx driver{clock};
    DeviceLink link{driver, clock};
};

using DeviceLinkOpen = LinkFixture;

TEST_F(DeviceLinkOpen, ConfiguresTheBridgeInOrder) {
    driver.addDevice();
    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(driver.calls(), ConfiguredOpen);
}

TEST_F(DeviceLinkOpen, WithoutADeviceMakesNoOtherCall) {
    EXPECT_FALSE(link.Open());
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(driver.calls(), QList<QByteArray>{"FT_Open 0"});
    // Closing after a failed open must reach the driver with nothing: the log still holds the one
    // FT_Open call.
    link.Close();
    EXPECT_EQ(driver.calls().size(), 1);
}

TEST_F(DeviceLinkOpen, StopsAtTheFirstFailingConfigurationCallAndCloses) {
    const QByteArray calls[] = {"FT_SetDivisor", "FT_SetTimeouts", "FT_SetDataCharacteristics",
                                "FT_SetFlowControl", "FT_SetLatencyTimer"};
    for (int failing = 0; failing < 5; ++failing) {
        SCOPED_TRACE(calls[failing].constData());
        // These shadow the fixture's members, so each round starts with an empty log and a single
        // planned failure.
        VirtualClock clock;
        VirtualD2xx driver(clock);
        driver.addDevice();
        driver.failCall(calls[failing], FT_IO_ERROR, 1);
        DeviceLink link(driver, clock);

        EXPECT_FALSE(link.Open());
        EXPECT_FALSE(link.isOpen());
        EXPECT_FALSE(driver.isOpen(0));
        // The failing call is logged too, hence + 2: with failing = 0 the list keeps FT_Open and
        // FT_SetDivisor, and the reset and close follow.
        QList<QByteArray> expected = ConfiguredOpen.mid(0, failing + 2);
        expected << "FT_ResetDevice"
                 << "FT_Close";
        EXPECT_EQ(driver.calls(), expected);

        // The failed open leaves nothing behind: the next one succeeds.
        EXPECT_TRUE(link.Open());
    }
}

TEST_F(DeviceLinkOpen, OpensIndexZeroOfTwoDevices) {
    driver.addDevice("Other", "A1");
    VirtualUnit &second = driver.addDevice("Quorvatex", "12345");
    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(driver.isOpen(0));
    EXPECT_FALSE(driver.isOpen(1));
    link.FormatCommand("FL_READ_VERSION$");
    link.Send();
    EXPECT_TRUE(second.requests().isEmpty());
    EXPECT_EQ(driver.unit(0).requests(), QList<QByteArray>{"FL_READ_VERSION$"});
}

TEST_F(DeviceLinkOpen, OpensTheTargetSerialWhenOneIsSet) {
    driver.addDevice("Other", "A1");
    driver.addDevice("Quorvatex", "12345");
    link.setTargetSerial("12345");
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(driver.calls().first(), "FT_OpenEx 12345");
    EXPECT_FALSE(driver.isOpen(0));
    EXPECT_TRUE(driver.isOpen(1));

    link.Close();
    link.setTargetSerial("99999");
    // Both devices are still attached, so an unknown serial must fail rather than fall back to
    // index zero.
    EXPECT_FALSE(link.Open());
}

TEST_F(LinkFixture, ClosesOnlyOnce) {
    driver.addDevice();
    ASSERT_TRUE(link.Open());
    driver.clearCalls();
    EXPECT_EQ(link.Close(), FT_OK);
    link.Close();
    {
        LinkGuard guard(link); // closing a closed link through the guard does nothing either
    }
    EXPECT_EQ(driver.calls(), (QList<QByteArray>{"FT_ResetDevice", "FT_Close"}));
    EXPECT_FALSE(link.isOpen());
}

TEST_F(LinkFixture, GuardClosesOnEveryWayOut) {
    driver.addDevice();
    try {
        // The guard is made before the link is open, and closes it when the exception unwinds this
        // block, ahead of the check below.
        LinkGuard guard(link);
        ASSERT_TRUE(link.Open());
        throw std::runtime_error("conversion failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(driver.isOpen(0));
}

TEST_F(LinkFixture, ReadWaitsTheTimeOutOnlyWhenShort) {
    VirtualUnit &unit = driver.addDevice();
    ASSERT_TRUE(link.Open());
    std::uint8_t reply[16] = {};

    // Nothing sent back: 0 bytes after the 500 ms time-out.
    unit.setReply("GDHCP$", "");
    link.FormatCommand("GDHCP$");
    link.Purge();
    link.Send();
    EXPECT_EQ(link.TransferCount, 6u);
    std::int64_t start = clock.now();
    EXPECT_EQ(link.Read(reply, 9), 0u);
    EXPECT_EQ(link.TransferCount, 0u);
    // The wait equals the 500 passed to FT_SetTimeouts when the link was opened.
    EXPECT_EQ(clock.now() - start, 500);

    // Six bytes where four were asked for: four now, at once; the rest waits for the next purge.
    unit.setReply("FL_GET_RATE$", "ABCDEF");
    link.FormatCommand("FL_GET_RATE$");
    link.Purge();
    link.Send();
    start = clock.now();
    EXPECT_EQ(link.Read(reply, 4), 4u);
    EXPECT_EQ(std::memcmp(reply, "ABCD", 4), 0);
    EXPECT_EQ(reply[4], 0) << "nothing is written past what was asked for";
    EXPECT_EQ(clock.now(), start);
    EXPECT_EQ(link.Read(reply, 2), 2u);
    EXPECT_EQ(std::memcmp(reply, "EF", 2), 0);

    // Sending before purging, the reverse of the usual order, queues the reply first, so the purge
    // has six bytes to drop.
    link.Send();
    link.Purge();
    EXPECT_EQ(link.Read(reply, 4), 0u);
}

TEST_F(LinkFixture, NothingMovesOnAClosedLink) {
    VirtualUnit &unit = driver.addDevice();
    std::uint8_t reply[4];
    link.FormatCommand("FL_GET_RATE$");
    EXPECT_NE(link.Send(), FT_OK);
    EXPECT_EQ(link.Read(reply, 4), 0u);
    EXPECT_TRUE(unit.requests().isEmpty());
    // The clock has not moved: a read on a closed link gives up at once instead of sitting out the
    // time-out.
    EXPECT_EQ(clock.now(), 0);
}

TEST(CommandBufferRules, FormatClearsWhatALongerCommandLeft) {
    VirtualClock clock;
    VirtualD2xx driver(clock);
    DeviceLink link(driver, clock);
    // Fills 36 bytes, so the 6 bytes of the next command would have 30 old ones behind them if the
    // rest were not zeroed.
    ASSERT_TRUE(link.FormatCommand("WFPOINT=%s;$", "a-rather-long-network-name"));
    ASSERT_TRUE(link.FormatCommand("GDHCP$"));
    EXPECT_EQ(link.commandBuffer.length, 6u);
    EXPECT_EQ(std::memcmp(link.commandBuffer.bytes, "GDHCP$", 6), 0);
    for (int i = 6; i < CommandBuffer::Capacity; ++i)
        ASSERT_EQ(link.commandBuffer.bytes[i], 0) << i;

    ASSERT_TRUE(link.FormatCommand("DEVMAC=%02x %02x;$", 0x0A, 0xFF));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(link.commandBuffer.bytes)), "DEVMAC=0a ff;$");
}

TEST(CommandBufferRules, RefusesTextThatDoesNotFit) {
    VirtualClock clock;
    VirtualD2xx driver(clock);
    DeviceLink link(driver, clock);
    // "S=" takes 2 bytes, so 253 more make 255, the longest text accepted; index 255 is left for
    // the closing zero.
    const std::string fits(255 - 2, 'x');
    ASSERT_TRUE(link.FormatCommand("S=%s", fits.c_str()));
    EXPECT_EQ(link.commandBuffer.length, 255u);
    EXPECT_EQ(link.commandBuffer.bytes[255], 0);

    // 2 + 254 = 256 is one byte too many. The command is refused whole and the buffer emptied, so
    // no cut-off text stays behind.
    const std::string tooLong(255 - 1, 'x');
    EXPECT_FALSE(link.FormatCommand("S=%s", tooLong.c_str()));
    EXPECT_EQ(link.commandBuffer.length, 0u);
    for (std::uint8_t byte : link.commandBuffer.bytes)
        ASSERT_EQ(byte, 0);
}

TEST(CommandBufferRules, AppendStopsAt255) {
    VirtualClock clock;
    VirtualD2xx driver(clock);
    DeviceLink link(driver, clock);
    std::uint8_t record[21] = {};
    record[3] = 0x24;
    ASSERT_TRUE(link.FormatCommand("GSM_SET_SMS,%d,", 1));
    // The record holds zero bytes, so it is appended by size and not as text: the 14 characters of
    // "GSM_SET_SMS,1," plus 21 make 35.
    link.AppendCommandBytes(record, sizeof record);
    EXPECT_EQ(link.commandBuffer.length, 35u);
    EXPECT_EQ(link.commandBuffer.bytes[14 + 3], 0x24);

    std::uint8_t filler[300];
    std::memset(filler, 0x41, sizeof filler);
    // Only 255 - 35 = 220 of the 300 bytes fit. Unlike FormatCommand, which empties the buffer,
    // appending keeps what fits and drops the surplus.
    link.AppendCommandBytes(filler, sizeof filler);
    EXPECT_EQ(link.commandBuffer.length, 255u);
    EXPECT_EQ(link.commandBuffer.bytes[254], 0x41);
    EXPECT_EQ(link.commandBuffer.bytes[255], 0);
    link.AppendCommandBytes("$", 1);
    EXPECT_EQ(link.commandBuffer.length, 255u);
    EXPECT_EQ(link.commandBuffer.bytes[255], 0);
}

} // namespace
