#pragma once

// FT232R USB serial bridges emulated at the kernel's usbfs interface (umockdev), so the unmodified
// libftdi1, libusb and libudev run on top of them. Behind each bridge answers a VirtualUnit, the
// same unit model the virtual D2XX backend carries.
//
// The process must run under `umockdev-wrapper`: link lumivane_usb_emulator and give the test
// executable CROSSCOMPILING_EMULATOR ${UMOCKDEV_WRAPPER} before gtest_discover_tests, as
// tests/usb/CMakeLists.txt does. Check UsbTestBed::unavailableReason() first and GTEST_SKIP with it
// when it is not empty.
//
//   UsbTestBed bed;                                   // one per test, before any libusb context
//   EmulatedFt232r &bridge = bed.plug({"Quorvatex", "12345"});
//   bridge.unit().settings.rate = 60;                 // the unit behind it
//   ... FtdiD2xx / DeviceLink / udev monitor as the program uses them ...
//   bridge.line().baud == 1000000;                    // what the bridge was told
//   bridge.unplug(); bridge.replug();                 // "remove" / "add" uevents
//
// What a test can make the bridge refuse (for permission checks):
//   refuseOpen(EACCES)   opening the device node fails with that errno (libusb: LIBUSB_ERROR_ACCESS)
//   refuseClaim(EBUSY)   claiming the interface fails, as when another program holds it
//   refuseDetach(EPERM)  the kernel's serial driver cannot be detached (and so the claim fails too)
//   setNodeMode / setNodeOwner   the device node's mode and owner as stat() sees them
//
// Close every libusb handle (FtdiD2xx, DeviceLink, libusb contexts) before the test bed goes.
//
// Threads: umockdev answers the bridge's ioctls on a thread of its own while the caller's driver
// call waits. Read and change unit() and the switches only between driver calls.

#include "device/clock.h"
#include "sim/reply_splits.h"
#include "sim/virtual_unit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
class EmulatedFt232r;

struct BridgeSetup {
    QByteArray description = "Quorvatex"; // the USB product string
    QByteArray serial = "12345";          // the USB serial string
    bool hasSerial = true;                // false: the bridge has no serial string at all
};

// What the FTDI vendor requests set, decoded.
struct BridgeLine {
    int baud = 9600;
    int dataBits = 8;
    int parity = 0; // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 1;
    int flowControl = 0; // the request's high index byte: 0 none, 1 RTS/CTS, 2 DTR/DSR, 4 XON/XOFF
    int latencyMs = 16;
    int resets = 0;         // SIO reset requests
    int purgesToHost = 0;   // FIFO towards the computer emptied
    int purgesToSerial = 0; // FIFO towards the unit emptied
};

class UsbTestBed {
public:
    // Empty when the emulation can run here; else why not (for GTEST_SKIP).
    static QString unavailableReason();

    UsbTestBed();
    ~UsbTestBed();
    UsbTestBed(const UsbTestBed &) = delete;
    UsbTestBed &operator=(const UsbTestBed &) = delete;

    // Attaches a bridge on the next free port and announces it ("add").
    EmulatedFt232r &plug(const BridgeSetup &setup = {});
    EmulatedFt232r &bridge(int i) { return *bridges_.at(static_cast<std::size_t>(i)); }
    int bridgeCount() const { return static_cast<int>(bridges_.size()); }

    UMockdevTestbed *testbed() const { return testbed_; }
    int nextDeviceNumber() { return nextDevnum_++; }

private:
    UMockdevTestbed *testbed_ = nullptr;
    std::vector<std::unique_ptr<EmulatedFt232r>> bridges_;
    int nextDevnum_ = 2; // 1 is the root hub's
};

class EmulatedFt232r {
public:
    EmulatedFt232r(UsbTestBed &bed, int port, const BridgeSetup &setup);
    ~EmulatedFt232r();
    EmulatedFt232r(const EmulatedFt232r &) = delete;
    EmulatedFt232r &operator=(const EmulatedFt232r &) = delete;

    VirtualUnit &unit() { return unit_; }

    // "/dev/bus/usb/001/002" and "/sys/devices/.../1-1" of the present plug-in.
    QByteArray devNode() const;
    QByteArray sysPath() const;
    bool isPlugged() const;

    // Drops off the bus: every further ioctl fails with ENODEV, then "remove" is announced.
    void unplug();
    // Comes back with a new device number and announces "add". The unit keeps its state.
    void replug();

    // What the bridge was told.
    BridgeLine line() const;
    // Every vendor request in order: "reset 0", "baud 0x0003 0x0000", "data 0x0008", "flow 0x0000",
    // "latency 1", "modem 0x0303", ...
    QList<QByteArray> requests() const;
    bool kernelDriverBound() const;
    bool interfaceClaimed() const;
    // Bytes the host sent and bytes handed to the host (status bytes not counted).
    QByteArray sentToUnit() const;
    int bulkInTransfers() const;

    // How many 64-byte packets one bulk IN transfer carries at most (0: as many as fit), so a reply
    // arrives over several transfers.
    void setPacketsPerTransfer(int packets);
    // After `packets` more packets that carry data, the bridge drops off the bus (no uevent until
    // unplug() is called): an unplug in the middle of a reply.
    void unplugAfterPackets(int packets);
    // Where the unit's replies break in two: the bytes before the break go to the bridge at once,
    // the rest only once `clock` has moved on by the break's pause, so a read meets a real packet
    // boundary there. Without a clock the rest follows at once.
    ReplySplits &splits() { return splits_; }
    void setClock(const Clock *clock) { clock_ = clock; }

    void refuseOpen(int error = 13 /* EACCES */);
    void refuseClaim(int error = 16 /* EBUSY */);
    void refuseDetach(int error = 1 /* EPERM */);
    void allowAll();
    // Changes the device node as stat() sees it; false when the test bed does not allow it.
    bool setNodeMode(mode_t mode);
    bool setNodeOwner(uid_t owner, gid_t group);
    // The serial port the kernel's driver makes for the bridge: its interface and ttyUSBn in sysfs,
    // and the node in /dev. Returns the node ("/dev/ttyUSB0"). standIn: a real terminal node
    // (a pseudo-terminal) the node leads to, so that a process holding the port can be seen in
    // /proc as one holding that node.
    QByteArray addSerialPort(const QByteArray &standIn = {});

    // The ioctl thread's entry; not for tests.
    struct Attachment;
    bool handleIoctl(Attachment &attachment, void *client);
    void clientClosed(void *client);

private:
    void attach();
    void dropOffBus();
    QByteArray inPacketsLocked(int room);
    void takeRepliesLocked(const QByteArray &replies);

    UsbTestBed &bed_;
    const int port_;
    const BridgeSetup setup_;
    VirtualUnit unit_;

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Attachment>> attachments_;
    int devnum_ = 0;
    bool onBus_ = false;
    bool announced_ = false;
    bool driverBound_ = true;
    const void *claimedBy_ = nullptr; // the open file (umockdev client) holding the interface
    BridgeLine line_;
    QList<QByteArray> requests_;
    QByteArray toHost_;
    QByteArray sentToUnit_;
    int bulkIn_ = 0;
    int packetsPerTransfer_ = 0;
    int unplugAfter_ = -1;
    ReplySplits splits_;
    const Clock *clock_ = nullptr;
    // The rest of replies that broke in two, with the time (µs on clock_) each may go to the host.
    struct Held {
        std::int64_t releaseAt;
        QByteArray bytes;
    };
    std::deque<Held> held_;
    int refuseClaim_ = 0;
    int refuseDetach_ = 0;
};
