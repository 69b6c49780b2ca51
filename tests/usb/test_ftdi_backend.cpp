// The libftdi1 backend through the real libftdi1 and libusb, against emulated FT232R bridges.
#include "device/detection.h"
#include "tests/usb/usb_fixture.h"

#include <cerrno>
#include <functional>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

// 62 payload bytes travel in each 64-byte packet and 62 is no multiple of 26, so the letters show
// a lost, doubled or swapped packet: byte 62, the first of the second packet, is 'K' (62 % 26 =
// 10), not 'A'.
QByteArray pattern(int size) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>('A' + i % 26));
    return bytes;
}

TEST_F(UsbTest, ListsEveryBridgeByDescriptionAndSerial) {
    plug("Quorvatex", "12345");
    plug("OBSIDIBOX", "00777");
    // A bridge without a serial string: listed with an empty one, and the bridges behind it still are.
    bed->plug({"FT232R USB UART", {}, false});
    plug("Quorvatex", "00042");

    // An ASSERT, because the loops below go through indexes 0 to 3 and mean nothing with another
    // count.
    ASSERT_EQ(listedCount(), 4u);
    // libusb decides the order; a device's description and serial share its index.
    std::set<std::pair<std::string, std::string>> seen;
    for (FT_DWORD i = 0; i < 4; ++i)
        seen.insert({listed(i, FT_OPEN_BY_DESCRIPTION), listed(i, FT_OPEN_BY_SERIAL_NUMBER)});
    // A set drops the order but would also merge equal entries, so the two "Quorvatex" bridges
    // need different serials to count as two.
    const std::set<std::pair<std::string, std::string>> expected = {
        {"Quorvatex", "12345"}, {"OBSIDIBOX", "00777"}, {"FT232R USB UART", ""}, {"Quorvatex", "00042"}};
    EXPECT_EQ(seen, expected);
    // Indexes start at 0, so with four bridges 4 is the first one past the end.
    EXPECT_EQ(listed(4, FT_OPEN_BY_DESCRIPTION), "status " + std::to_string(FT_DEVICE_NOT_FOUND));
    // Listing opens and closes each bridge without taking it from its driver.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(bed->bridge(i).kernelDriverBound());
}

TEST_F(UsbTest, DetectionFindsAUnitBehindABridgeWithoutSerial) {
    // One such bridge lists before the unit, whichever order libusb lists them in.
    bed->plug({"FT232R USB UART", {}, false});
    plug("Quorvatex", "12345");
    bed->plug({"FT232R USB UART", {}, false});
    QString shown;
    int reads = 0;
    // The view callbacks write to shown and reads by reference, so both are declared before the
    // detection and outlive it. The call is expected to return false even though the unit is
    // found; the finding is judged by the serial shown, the single read and the link's target
    // serial.
    DeviceDetection detection(*driver, *link, clock,
                              DetectionView{[&](const QString &text) { shown = text; },
                                            [](const QString &) {}, [](bool) {}, [](int) {}, [] {},
                                            [&] {
                                                ++reads;
                                                return ReadOutcome::Read;
                                            }});
    EXPECT_FALSE(detection.DetectDevice());
    EXPECT_EQ(shown, "12345");
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(link->targetSerial(), "12345");
}

TEST_F(UsbTest, OpenBySerialConfiguresThatBridgeForTheUnit) {
    // Both bridges carry the same description and the wanted one is plugged second, so only a
    // match on the serial can tell them apart.
    EmulatedFt232r &other = plug("Quorvatex", "12345");
    EmulatedFt232r &bridge = plug("Quorvatex", "00777");
    link->setTargetSerial("00777");
    ASSERT_TRUE(link->Open());

    // A copy taken before the purge below, which compares the live counters with it; opening may
    // have purged already, so only the increase by one counts.
    const BridgeLine line = bridge.line();
    EXPECT_EQ(line.baud, 1000000);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, 0);
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_EQ(line.flowControl, 0);
    EXPECT_EQ(line.latencyMs, 1);
    EXPECT_FALSE(bridge.kernelDriverBound()) << "the serial driver gives the bridge up";
    EXPECT_TRUE(bridge.interfaceClaimed());
    const QList<QByteArray> told = bridge.requests();
    // libftdi sends requests of its own while opening, so the order is checked only from the
    // unit's baud rate on: divisor 3 of the 3 MHz base gives 1000000 baud. From there the list
    // must hold exactly these four requests and nothing after them. indexOf gives -1 when the
    // request is missing, hence the ASSERT before mid().
    const int from = static_cast<int>(told.indexOf("baud 0x0003 0x0000"));
    ASSERT_GE(from, 0) << told.join(", ").toStdString();
    EXPECT_EQ(told.mid(from),
              (QList<QByteArray>{"baud 0x0003 0x0000", "data 0x0008", "flow 0x0000", "latency 1"}));

    EXPECT_EQ(link->Purge(), FT_OK);
    EXPECT_EQ(bridge.line().purgesToHost, line.purgesToHost + 1);
    EXPECT_EQ(bridge.line().purgesToSerial, line.purgesToSerial + 1);

    EXPECT_EQ(link->Close(), FT_OK);
    EXPECT_FALSE(bridge.interfaceClaimed());
    EXPECT_TRUE(other.requests().isEmpty()) << "the other bridge was only listed";
    EXPECT_TRUE(other.kernelDriverBound());
}

// As on the virtual backend: while one link holds the bridge, another cannot open it.
TEST_F(UsbTest, ABridgeServesOneLinkAtATime) {
    EmulatedFt232r &bridge = plug();
    // A driver object of its own, as a second process would have: the two links share no FtdiD2xx,
    // only the bridge they compete for.
    FtdiD2xx otherProgram(clock);
    DeviceLink other(otherProgram, clock);
    ASSERT_TRUE(link->Open());
    EXPECT_FALSE(other.Open());
    EXPECT_TRUE(bridge.interfaceClaimed());
    EXPECT_EQ(link->Purge(), FT_OK) << "the first link keeps working";

    link->Close();
    EXPECT_FALSE(bridge.interfaceClaimed());
    // This also shows that the refused attempt above left nothing behind in the second link that
    // would block a later one.
    EXPECT_TRUE(other.Open());
}

// One way the bridge can turn an open down: refuse sets it up on the bridge before the link tries,
// and name labels the case in the test name and in failure messages.
struct Refusal {
    const char *name;
    std::function<void(EmulatedFt232r &)> refuse;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refusal; without it a failure would print the raw bytes of the struct.
void PrintTo(const Refusal &c, std::ostream *os) {
    *os << c.name;
}

class RefusedOpen : public UsbTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedOpen, FailsWithoutHoldingTheBridgeAndOpensOnceAllowed) {
    EmulatedFt232r &bridge = plug();
    GetParam().refuse(bridge);
    link->setTargetSerial("12345");
    EXPECT_FALSE(link->Open());
    EXPECT_FALSE(link->isOpen());
    EXPECT_FALSE(bridge.interfaceClaimed());

    // The same link object tries again, so a handle or claim kept from the failed attempt would
    // show up here.
    bridge.allowAll();
    EXPECT_TRUE(link->Open());
    EXPECT_TRUE(bridge.interfaceClaimed());
}

// The cases stop the open at different steps: opening the node, claiming the interface and
// detaching the serial driver. The names become part of the test names, so they may hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Bridge, RefusedOpen,
    ::testing::Values(Refusal{"NodeNotAccessible", [](EmulatedFt232r &b) { b.refuseOpen(EACCES); }},
                      Refusal{"Busy", [](EmulatedFt232r &b) { b.refuseClaim(EBUSY); }},
                      Refusal{"DriverNotDetachable", [](EmulatedFt232r &b) { b.refuseDetach(EPERM); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UsbTest, DeviceNodeModeAndOwnerAsTheSystemShowsThem) {
    EmulatedFt232r &bridge = plug();
    ASSERT_TRUE(bridge.setNodeMode(0600));
    ASSERT_TRUE(bridge.setNodeOwner(4321, 8765));
    struct stat st {};
    ASSERT_EQ(::stat(bridge.devNode().constData(), &st), 0);
    // st_mode carries the file type as well; the mask leaves the permission bits. The owner and
    // group numbers differ so that a swap of the two would be noticed.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
}

// Nothing is written, so no reply can come. The lower bound makes sure a slow unit gets its full
// time, the upper one allows 100 ms on top.
TEST_F(UsbTest, ReadOfAnAbsentReplyWaitsTheReadTimeOut) {
    plug();
    ASSERT_TRUE(link->Open());
    char reply[9];
    const std::int64_t start = clock.now();
    EXPECT_EQ(link->Read(reply, sizeof reply), 0u);
    EXPECT_GE(clock.now() - start, DeviceLink::ReadTimeoutMs);
    EXPECT_LT(clock.now() - start, DeviceLink::ReadTimeoutMs + 100);
}

struct Split {
    int replySize;
    int packetsPerTransfer; // 0: as many as the transfer holds
};

void PrintTo(const Split &c, std::ostream *os) {
    *os << c.replySize << " bytes, " << c.packetsPerTransfer << " packets per transfer";
}

class SplitReply : public UsbTest, public ::testing::WithParamInterface<Split> {};

TEST_P(SplitReply, ArrivesWholeWithoutTheStatusBytes) {
    EmulatedFt232r &bridge = plug();
    const QByteArray expected = pattern(GetParam().replySize);
    bridge.unit().setReply("FL_GET_RATE$", expected);
    bridge.setPacketsPerTransfer(GetParam().packetsPerTransfer);
    ASSERT_TRUE(link->Open());
    ASSERT_EQ(link->WriteRaw("FL_GET_RATE$", 12), FT_OK);

    // Filled with zero bytes, which the pattern never contains, so a byte the read skipped cannot
    // pass for a received one.
    QByteArray reply(expected.size(), '\0');
    const std::int64_t start = clock.now();
    EXPECT_EQ(link->Read(reply.data(), static_cast<std::uint32_t>(reply.size())),
              static_cast<std::uint32_t>(expected.size()));
    EXPECT_EQ(reply, expected);
    EXPECT_LT(clock.now() - start, 50) << "a complete reply does not wait for the time-out";
    EXPECT_EQ(bridge.sentToUnit(), "FL_GET_RATE$");
}

// The sizes sit around the 62-byte payload: 62 fills one packet, 63 spills a single byte into a
// second, 124 fills two, 150 takes three (62 + 62 + 26) and 300 takes five (4 * 62 + 52). The
// limits of 1 and 2 packets spread a reply over several transfers.
INSTANTIATE_TEST_SUITE_P(Packets, SplitReply,
                         ::testing::Values(Split{9, 0}, Split{62, 0}, Split{63, 0}, Split{124, 1},
                                           Split{150, 1}, Split{150, 2}, Split{300, 0}),
                         [](const auto &info) {
                             return std::to_string(info.param.replySize) + "Bytes" +
                                    std::to_string(info.param.packetsPerTransfer) + "PacketsPerTransfer";
                         });

TEST_F(UsbTest, UnplugDuringAReadFailsCleanlyAndTheReplugOpensAgain) {
    EmulatedFt232r &bridge = plug();
    // 150 bytes need three packets, one to a transfer here, so an unplug after the first always
    // cuts the reply short.
    bridge.unit().setReply("FL_GET_RATE$", pattern(150), 1);
    bridge.setPacketsPerTransfer(1);
    bridge.unplugAfterPackets(1);

    // The driver is called directly, without DeviceLink, to see the status code and the received
    // count of each call.
    FT_HANDLE handle = nullptr;
    char serial[] = "12345";
    ASSERT_EQ(driver->FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    // Far above the 50 ms allowed below, so a read that merely timed out cannot pass for one ended
    // by the unplug.
    ASSERT_EQ(driver->FT_SetTimeouts(handle, 500, 500), FT_OK);
    FT_DWORD written = 0;
    ASSERT_EQ(driver->FT_Write(handle, "FL_GET_RATE$", 12, &written), FT_OK);

    QByteArray reply(150, '\0');
    FT_DWORD received = 0;
    const std::int64_t start = clock.now();
    EXPECT_EQ(driver->FT_Read(handle, reply.data(), 150, &received), FT_IO_ERROR);
    // libftdi reports the failed transfer, not the packet that came before it in the same call.
    EXPECT_LE(received, 62u);
    EXPECT_LT(clock.now() - start, 50) << "the unplug ends the read at once";

    {
        WarningLog log;
        EXPECT_EQ(driver->FT_ResetDevice(handle), FT_IO_ERROR);
        // A close that reports an error still gives the handle up, as the second close below
        // shows; it must not be repeated.
        EXPECT_EQ(driver->FT_Close(handle), FT_IO_ERROR);
        // The close says what failed in it, not what the reset before it reported.
        const QString close = log.lineWith(QStringLiteral("ftdi_usb_close"));
        EXPECT_FALSE(close.isEmpty()) << log.lines().join('\n').toStdString();
        EXPECT_FALSE(close.contains(QStringLiteral("reset"), Qt::CaseInsensitive)) << close.toStdString();
    }
    EXPECT_EQ(driver->FT_Close(handle), FT_INVALID_HANDLE) << "the handle was released";

    bridge.unplug();
    EXPECT_EQ(listedCount(), 0u);
    bridge.replug();
    ASSERT_EQ(listedCount(), 1u);
    ASSERT_TRUE(link->Open());
    // The scripted reply is used up by now and the unit answers from its settings: 77 is 0x4d,
    // sent as four bytes with the lowest first. The expected value needs its explicit length,
    // since the zero bytes would otherwise end the string.
    bridge.unit().settings.rate = 77;
    ASSERT_EQ(link->WriteRaw("FL_GET_RATE$", 12), FT_OK);
    char rate[4];
    ASSERT_EQ(link->Read(rate, 4), 4u) << "the unit behind the replugged bridge answers again";
    EXPECT_EQ(QByteArray(rate, 4), QByteArray("\x4d\0\0\0", 4));
}

TEST_F(UsbTest, UnitDroppingOffTheBusEndsTheLinkWithoutHanging) {
    EmulatedFt232r &bridge = plug();
    // The unit vanishes on receiving the command, so the write still succeeds and the loss first
    // shows in the read, which returns nothing well before its time-out.
    bridge.unit().setFault("FL_GET_RATE", Fault::Unplugged, 1);
    ASSERT_TRUE(link->Open());
    ASSERT_EQ(link->WriteRaw("FL_GET_RATE$", 12), FT_OK);
    char reply[9];
    const std::int64_t start = clock.now();
    EXPECT_EQ(link->Read(reply, sizeof reply), 0u);
    EXPECT_LT(clock.now() - start, 50);
    link->Close();
    EXPECT_FALSE(link->isOpen());
    bridge.unplug();
    EXPECT_EQ(listedCount(), 0u);
}

} // namespace
