/*
 * Plays an FT232R USB bridge on a umockdev test bed: ioctls on its device node are answered here,
 * bulk OUT data goes to the emulated unit, and the unit's replies wait in queues until a bulk IN
 * transfer takes them. Ioctls arrive on another thread than the test's, so one mutex guards the
 * bridge's state, and the methods ending in Locked expect it to be held. Each plug-in gets a new
 * device number and a new attachment, while earlier attachments stay to answer files still open on
 * the old node. Refused opens work apart from this, through a process-wide table that the replaced
 * open functions consult.
 */
#include "tests/support/emulated_ft232r.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
// <sys/ioctl.h> first: the USBDEVFS_* macros need its _IO* definitions.
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <linux/usbdevice_fs.h>
#include <umockdev.h>

// ---- Refusing the open of a device node -------------------------------------------------------
//
// As root (CI and the containers run as root) a node's mode never stops an open, so a refused open
// is made here: these definitions come before umockdev's preloaded ones (the test executable exports
// them) and fail the open of a refused node, handing every other open on unchanged.

namespace {

std::mutex &refusalMutex() {
    // Built at first use, so an open made while other globals are still being constructed finds a
    // working mutex.
    static std::mutex mutex;
    return mutex;
}
std::map<std::string, int> &refusedNodes() {
    static std::map<std::string, int> nodes;
    return nodes;
}
// Lets an open skip the lock and the map while nothing is refused. It is constant-initialised, so
// it reads 0 even before the other globals exist, and atomic because opens come from several
// threads.
std::atomic<int> refusedCount{0};

// An error of 0 lifts the refusal. Refusing a node twice, say with EACCES and then EBUSY, leaves
// one entry holding EBUSY.
void setRefusal(const QByteArray &node, int error) {
    std::lock_guard<std::mutex> lock(refusalMutex());
    if (error)
        refusedNodes()[node.toStdString()] = error;
    else
        refusedNodes().erase(node.toStdString());
    // Taken from the map's size, not counted up and down: lifting a refusal that was never set
    // leaves it right.
    refusedCount = static_cast<int>(refusedNodes().size());
}

// True, with errno set, when the test refuses this node.
bool refused(const char *path) {
    // A null path is handed on to the real function, since no std::string key can be built from
    // it.
    if (refusedCount.load() == 0 || !path)
        return false;
    std::lock_guard<std::mutex> lock(refusalMutex());
    // The path is compared as text, so a link to the node or another spelling of its path is not
    // refused.
    const auto it = refusedNodes().find(path);
    if (it == refusedNodes().end())
        return false;
    errno = it->second;
    return true;
}

// RTLD_NEXT finds the definition that comes after this one in the search order. A plain call by
// name would come back to the replacement and recurse without end.
template <typename F> F next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Reads the mode only when the flags say that the caller passed one, because va_arg on a missing
// argument is undefined. O_TMPFILE contains the O_DIRECTORY bit, so all its bits are compared:
// testing for any of them would take the open of a folder for the creation of a temporary file.
mode_t modeArgument(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (refused(path))
        return -1;
    // Looked up once, at the first open that is let through, and kept for later calls.
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

// The name called by code built with 64-bit file offsets; without it such opens would pass the
// refusal by.
int open64(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArgument(flags, args);
    va_end(args);
    if (refused(path))
        return -1;
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    return real(path, flags, mode);
}

// glibc's fortified headers call this in place of open() when no mode is given and the flags are
// not known at compile time. It needs the same check, or a refused node would open for code built
// that way.
int __open_2(const char *path, int flags) {
    if (refused(path))
        return -1;
    static const auto real = next<int (*)(const char *, int)>("__open_2");
    return real(path, flags);
}

int __open64_2(const char *path, int flags) {
    if (refused(path))
        return -1;
    static const auto real = next<int (*)(const char *, int)>("__open64_2");
    return real(path, flags);
}

} // extern "C"

// ---- The bridge --------------------------------------------------------------------------------

namespace {

constexpr int PacketSize = 64;
// The two modem-status bytes at the start of every bulk IN packet: CTS and DSR set, the
// transmitter empty.
constexpr char ModemStatus[2] = {0x31, 0x60};
constexpr std::uint8_t ManufacturerIndex = 1, ProductIndex = 2, SerialIndex = 3;

// The device descriptor takes the first 18 bytes, where GET_DESCRIPTOR cuts the array; the other
// 32 are the configuration with its interface and endpoints (9 + 9 + 7 + 7). The configuration's
// total length, 0x20, must follow any change to that part. A serial index of 0 tells the host that
// there is no serial string.
QByteArray deviceDescriptors(bool hasSerial) {
    const std::uint8_t bytes[] = {
        // Device: USB 2.0, vendor 0403, product 6001, bcdDevice 6.00 (FT232R), 1 configuration.
        0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x08, 0x03, 0x04, 0x01, 0x60, 0x00, 0x06, ManufacturerIndex,
        ProductIndex, static_cast<std::uint8_t>(hasSerial ? SerialIndex : 0), 0x01,
        // Configuration 1: one interface, bus powered, 90 mA.
        0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0xa0, 0x2d,
        // Interface 0: vendor specific, two bulk endpoints.
        0x09, 0x04, 0x00, 0x00, 0x02, 0xff, 0xff, 0xff, ProductIndex,
        // Bulk IN 0x81 and bulk OUT 0x02, 64-byte packets.
        0x07, 0x05, 0x81, 0x02, 0x40, 0x00, 0x00, 0x07, 0x05, 0x02, 0x02, 0x40, 0x00, 0x00};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// A length byte, the string type 3, then the text as UTF-16LE, made by putting a zero after each
// byte: "AB" becomes 06 03 41 00 42 00. The length has to fit in one byte, so the text can have at
// most 126 characters.
QByteArray stringDescriptor(const QByteArray &text) {
    QByteArray d;
    d.append(static_cast<char>(2 + 2 * text.size()));
    d.append(char(0x03));
    for (const char c : text) {
        d.append(c);
        d.append('\0');
    }
    return d;
}

QByteArray hex4(int value) {
    return "0x" + QByteArray::number(value, 16).rightJustified(4, '0');
}

// Escapes a text for a umockdev device description ("A: product=...").
QByteArray escaped(const QByteArray &text) {
    QByteArray out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// The FT232R's baud divisor: 14 bits of whole steps and three bits of eighths, on a 3 MHz base.
int decodeBaud(int value, int index) {
    // The fraction is a code, not a count: bits 14 and 15 of value are its low bits and bit 0 of
    // index its high one, and the table turns it into eighths. Value 0x4138 with index 0 has 312
    // whole steps and code 1, which is 4 eighths: 24000000 / (312 * 8 + 4) = 9600 baud.
    static constexpr int eighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
    const int whole = value & 0x3fff;
    const int fraction = eighths[((value >> 14) & 3) | ((index & 1) << 2)];
    // The chip gives divisors 0 and 1 a meaning of their own, 3 and 2 MBaud. The formula below
    // would divide by zero for the first and give 3 MBaud for the second.
    if (whole == 0 && fraction == 0)
        return 3000000;
    if (whole == 1 && fraction == 0)
        return 2000000;
    return static_cast<int>(3000000LL * 8 / (whole * 8 + fraction));
}

} // namespace

// One stay on the bus under one device number. GLib's signal handlers hold its address, so it
// lives on the heap and must outlast its handler's connection to the test bed. After a replug it
// is no longer current, and files open on the old node get ENODEV, or URBs answered earlier, in
// place of the new device's replies.
struct EmulatedFt232r::Attachment {
    EmulatedFt232r *bridge = nullptr;
    QByteArray devNode;
    UMockdevIoctlBase *handler = nullptr;
    bool current = true;
    // Submitted URBs, already answered, waiting to be reaped.
    std::deque<UMockdevIoctlData *> done;
};

namespace {

gboolean onHandleIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data) {
    auto *attachment = static_cast<EmulatedFt232r::Attachment *>(data);
    return attachment->bridge->handleIoctl(*attachment, client) ? TRUE : FALSE;
}

// The kernel releases what an open file claimed when it is closed.
void onClientVanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer data) {
    static_cast<EmulatedFt232r::Attachment *>(data)->bridge->clientClosed(client);
}

} // namespace

QString UsbTestBed::unavailableReason() {
    // The preload library redirects /sys, /dev and the udev sockets; without it nothing here would
    // reach the test bed.
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The library is looked for by name in the process's own memory map; a map that cannot be read
    // counts as no preload.
    const bool preloaded = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libumockdev-preload");
    if (!preloaded)
        return QStringLiteral("not running under umockdev-wrapper, so no USB device can be emulated here");
    return {};
}

UsbTestBed::UsbTestBed() {
    testbed_ = umockdev_testbed_new();
    // libusb reads the devices' descriptors from sysfs only when the bus folder is there at its start.
    gchar *sys = umockdev_testbed_get_sys_dir(testbed_);
    const std::string devices = std::string(sys) + "/bus/usb/devices";
    g_free(sys);
    g_mkdir_with_parents(devices.c_str(), 0755);
}

UsbTestBed::~UsbTestBed() {
    // The bridges still use the test bed while they are destroyed, to send "remove" and to detach
    // their handlers, so they go first.
    bridges_.clear();
    g_clear_object(&testbed_);
}

EmulatedFt232r &UsbTestBed::plug(const BridgeSetup &setup) {
    // The list holds pointers, so a reference returned earlier stays valid when the list grows.
    bridges_.push_back(std::make_unique<EmulatedFt232r>(*this, bridgeCount() + 1, setup));
    return *bridges_.back();
}

EmulatedFt232r::EmulatedFt232r(UsbTestBed &bed, int port, const BridgeSetup &setup)
    : bed_(bed), port_(port), setup_(setup) {
    // The unit dropped off the bus from inside its own command handling, on the ioctl thread with
    // the lock held.
    unit_.onUnplug = [this] { dropOffBus(); };
    // The unplug callback is set before this call, which puts the node within reach of other
    // threads.
    attach();
}

EmulatedFt232r::~EmulatedFt232r() {
    // The refusal table belongs to the whole process: an entry left behind could refuse a node of
    // the same name in a later test.
    setRefusal(devNode(), 0);
    if (isPlugged())
        unplug();
    for (auto &attachment : attachments_) {
        // Detached before the attachment is freed, because a handler still connected could be
        // called with a dangling pointer. This covers the attachments of earlier plug-ins too.
        umockdev_testbed_detach_ioctl(bed_.testbed(), attachment->devNode.constData(), nullptr);
        // URBs that were submitted and never reaped still hold the reference the queue took over.
        for (UMockdevIoctlData *urb : attachment->done)
            g_object_unref(urb);
        g_clear_object(&attachment->handler);
    }
}

// Depends on the port alone: a replugged bridge comes back at the same place in sysfs, while its
// node changes with the device number.
QByteArray EmulatedFt232r::sysPath() const {
    return "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + QByteArray::number(port_);
}

// Device number 5 gives /dev/bus/usb/001/005. The mutex is not recursive, so code that already
// holds it must not call this.
QByteArray EmulatedFt232r::devNode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return "/dev/bus/usb/001/" + QByteArray::number(devnum_).rightJustified(3, '0');
}

// True from the end of attach() until unplug(). A unit that dropped off the bus by itself still
// counts as plugged in here, because no "remove" has been sent for it yet.
bool EmulatedFt232r::isPlugged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return announced_;
}

// Puts the bridge on the bus under a fresh device number: first the state, then the ioctl handler,
// then the description and the event. The mutex is free while the test bed is called, since an
// ioctl answered meanwhile needs it.
void EmulatedFt232r::attach() {
    const int devnum = bed_.nextDeviceNumber();
    const QByteArray number = QByteArray::number(devnum).rightJustified(3, '0');
    const QByteArray node = "/dev/bus/usb/001/" + number;

    auto attachment = std::make_unique<Attachment>();
    attachment->bridge = this;
    attachment->devNode = node;
    attachment->handler = umockdev_ioctl_base_new();
    g_signal_connect_after(attachment->handler, "handle-ioctl", G_CALLBACK(onHandleIoctl), attachment.get());
    g_signal_connect(attachment->handler, "client-vanished", G_CALLBACK(onClientVanished), attachment.get());
    {
        // What a newly enumerated device starts with: the serial driver bound, nobody's claim,
        // empty queues and no planned unplug. The request log, the line settings, the packet limit
        // and the claim and detach refusals are left as they were, so they carry over a replug.
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto &old : attachments_)
            old->current = false;
        devnum_ = devnum;
        onBus_ = true;
        driverBound_ = true;
        claimedBy_ = nullptr;
        toHost_.clear();
        held_.clear();
        unplugAfter_ = -1;
        attachments_.push_back(std::move(attachment));
    }
    // The ioctl handler first, so the node answers as soon as "add" is out.
    umockdev_testbed_attach_ioctl(bed_.testbed(), node.constData(), attachments_.back()->handler, nullptr);

    // The P: line gives the path without its leading "/sys", hence mid(4).
    QByteArray description = "P: " + sysPath().mid(4) + "\nN: bus/usb/001/" + number + "\n";
    description += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n";
    description += "E: DEVNAME=" + node + "\nE: BUSNUM=001\nE: DEVNUM=" + number + "\n";
    description += "E: PRODUCT=403/6001/600\nE: ID_VENDOR_ID=0403\nE: ID_MODEL_ID=6001\n";
    // Text attributes end in a newline as the kernel writes them; libusb warns otherwise.
    description += "A: busnum=1\\n\nA: devnum=" + QByteArray::number(devnum) + "\\n\n";
    description += "A: speed=12\\n\nA: bConfigurationValue=1\\n\nA: bNumConfigurations=1\\n\n";
    description += "A: idVendor=0403\\n\nA: idProduct=6001\\n\nA: bcdDevice=0600\\n\n";
    description += "A: manufacturer=FTDI\\n\nA: product=" + escaped(setup_.description) + "\\n\n";
    if (setup_.hasSerial)
        description += "A: serial=" + escaped(setup_.serial) + "\\n\n";
    // An H: line carries a binary attribute as hex, which the descriptors need because they
    // contain zero bytes.
    description += "H: descriptors=" + deviceDescriptors(setup_.hasSerial).toHex() + "\n";
    umockdev_testbed_add_from_string(bed_.testbed(), description.constData(), nullptr);
    // The description's own "add" goes out before its attributes and node exist: a second one once
    // everything is in place, as a slow kernel may send it too.
    umockdev_testbed_uevent(bed_.testbed(), sysPath().constData(), "add");
    std::lock_guard<std::mutex> lock(mutex_);
    announced_ = true;
}

// Queues the unit's answer for the host, in two parts when a split is due. With "ABCDEF", a split
// at 2 with a pause of 5000, the clock at 1000 and nothing held, "AB" can be read at once and
// "CDEF" from 6000. A further reply at 2000 joins the queue behind it, also for 6000.
void EmulatedFt232r::takeRepliesLocked(const QByteArray &replies) {
    if (replies.isEmpty())
        return;
    // Without a clock the time stays 0, and held bytes are handed out at the next bulk IN without
    // a wait.
    const std::int64_t now = clock_ ? clock_->nowMicros() : 0;
    const std::optional<ReplySplit> split = splits_.next(replies);
    const QByteArray first = split ? replies.left(split->at) : replies;
    // Bytes keep their order on the line: nothing overtakes the rest of an earlier reply.
    if (held_.empty())
        toHost_ += first;
    else
        held_.push_back({std::max(now, held_.back().releaseAt), first});
    if (split) {
        const std::int64_t after = held_.empty() ? now : std::max(now, held_.back().releaseAt);
        held_.push_back({after + split->pauseMicros, replies.mid(split->at)});
    }
}

// The caller holds the mutex. Bytes on their way in either direction are lost and new requests get
// ENODEV, but URBs already answered stay ready for the reap. The system is not told: that is left
// to unplug().
void EmulatedFt232r::dropOffBus() {
    onBus_ = false;
    held_.clear();
    toHost_.clear();
    unit_.discardPending();
}

void EmulatedFt232r::unplug() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropOffBus();
        // A second call ends here, so "remove" goes out once for each plug-in. After a drop off
        // the bus announced_ is still true, and the event is sent as usual.
        if (!announced_)
            return;
        announced_ = false;
    }
    // Removing a device sends nothing by itself.
    umockdev_testbed_uevent(bed_.testbed(), sysPath().constData(), "remove");
    // Comes after the event, which names this sysfs folder.
    umockdev_testbed_remove_device(bed_.testbed(), sysPath().constData());
}

// A refused open is tied to the node's name, and the name changes with the device number. So the
// error is read from the old node, lifted there and set on the new one; with nothing refused it is
// 0 and the last call changes nothing.
void EmulatedFt232r::replug() {
    if (isPlugged())
        unplug();
    const QByteArray oldNode = devNode();
    int refused = 0;
    {
        std::lock_guard<std::mutex> lock(refusalMutex());
        const auto it = refusedNodes().find(oldNode.toStdString());
        refused = it == refusedNodes().end() ? 0 : it->second;
    }
    setRefusal(oldNode, 0);
    attach();
    setRefusal(devNode(), refused);
}

// This and the readers below return copies made under the lock, because the ioctl thread may
// change the originals at any moment.
BridgeLine EmulatedFt232r::line() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return line_;
}

QList<QByteArray> EmulatedFt232r::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool EmulatedFt232r::kernelDriverBound() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return driverBound_;
}

bool EmulatedFt232r::interfaceClaimed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return claimedBy_ != nullptr;
}

QByteArray EmulatedFt232r::sentToUnit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sentToUnit_;
}

int EmulatedFt232r::bulkInTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bulkIn_;
}

// Limits the packets in one bulk IN transfer; 0 or a negative number means no limit. With a limit
// of 1 and 100 bytes waiting, one transfer brings 62 of them and the next the other 38.
void EmulatedFt232r::setPacketsPerTransfer(int packets) {
    std::lock_guard<std::mutex> lock(mutex_);
    packetsPerTransfer_ = std::max(0, packets);
}

// Counts only packets that carry data. With 2, two such packets are delivered and the attempt to
// build another takes the bridge off the bus; 0 does so at the next bulk IN, and a negative number
// never does. A new plug-in cancels the plan.
void EmulatedFt232r::unplugAfterPackets(int packets) {
    std::lock_guard<std::mutex> lock(mutex_);
    unplugAfter_ = packets;
}

// Applies to the current node's name and to opens from now on; files already open keep working.
void EmulatedFt232r::refuseOpen(int error) {
    setRefusal(devNode(), error);
}

// The errno for each claim until it is set back to 0. It is looked at before driver and owner, so
// it also replaces an EBUSY.
void EmulatedFt232r::refuseClaim(int error) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseClaim_ = error;
}

// Applies to a detach on its own and to the one inside USBDEVFS_DISCONNECT_CLAIM. With no driver
// bound there is nothing to refuse, and it has no effect.
void EmulatedFt232r::refuseDetach(int error) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseDetach_ = error;
}

void EmulatedFt232r::allowAll() {
    // Done before the lock is taken, because devNode() locks the same mutex.
    setRefusal(devNode(), 0);
    std::lock_guard<std::mutex> lock(mutex_);
    refuseClaim_ = 0;
    refuseDetach_ = 0;
}

namespace {

// Where the node lies on disk, below the test bed's own root folder. The root's text belongs to
// the caller and is freed here.
std::string bedPath(UMockdevTestbed *testbed, const QByteArray &node) {
    gchar *root = umockdev_testbed_get_root_dir(testbed);
    std::string path = std::string(root) + node.toStdString();
    g_free(root);
    return path;
}

} // namespace

// False when the node's file is missing or its mode cannot be changed. A file with mode 01644 set
// to 0600 ends up as 01600.
bool EmulatedFt232r::setNodeMode(mode_t mode) {
    const std::string path = bedPath(bed_.testbed(), devNode());
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    // Only the permission bits: umockdev keeps its own marks in the others.
    return ::chmod(path.c_str(), (st.st_mode & ~mode_t(0777)) | (mode & 0777)) == 0;
}

// lchown() changes the entry itself, so if the node is a link its target keeps its owner.
bool EmulatedFt232r::setNodeOwner(uid_t owner, gid_t group) {
    return ::lchown(bedPath(bed_.testbed(), devNode()).c_str(), owner, group) == 0;
}

QByteArray EmulatedFt232r::addSerialPort(const QByteArray &standIn) {
    const QByteArray tty = "ttyUSB" + QByteArray::number(port_ - 1);
    const QByteArray interface = sysPath() + "/1-" + QByteArray::number(port_) + ":1.0";
    QByteArray description = "P: " + interface.mid(4) + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n";
    description += "E: DRIVER=ftdi_sio\nA: bInterfaceNumber=00\\n\n\n";
    description += "P: " + interface.mid(4) + "/" + tty + "\nE: SUBSYSTEM=usb-serial\n\n";
    description += "P: " + interface.mid(4) + "/" + tty + "/tty/" + tty + "\nN: " + tty + "\n";
    description += "E: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + tty + "\n";
    // The test bed tells the node's device number from the description: the stand-in's, so that
    // the node and the terminal it leads to are one device to whoever compares them.
    struct stat real {};
    // O_NOCTTY keeps the opened terminal from becoming the controlling terminal of the test
    // process.
    const int standInFd = standIn.isEmpty() ? -1 : ::open(standIn.constData(), O_RDONLY | O_NOCTTY);
    if (standInFd >= 0 && ::fstat(standInFd, &real) == 0 && S_ISCHR(real.st_mode)) {
        description += "E: MAJOR=" + QByteArray::number(major(real.st_rdev)) +
                       "\nE: MINOR=" + QByteArray::number(minor(real.st_rdev)) +
                       "\nA: dev=" + QByteArray::number(major(real.st_rdev)) + ":" +
                       QByteArray::number(minor(real.st_rdev)) + "\\n\n";
    }
    if (standInFd >= 0)
        ::close(standInFd);
    umockdev_testbed_add_from_string(bed_.testbed(), description.constData(), nullptr);
    if (!standIn.isEmpty()) {
        // The test bed has already made a node at this path, and symlink() fails on a path that
        // exists, so it is unlinked first.
        const std::string node = bedPath(bed_.testbed(), "/dev/" + tty);
        ::unlink(node.c_str());
        if (::symlink(standIn.constData(), node.c_str()) != 0)
            return {};
    }
    return "/dev/" + tty;
}

// Fills a bulk IN transfer of `room` bytes the way the bridge does: 64-byte packets, each led by the
// two modem-status bytes; a packet short of 64 ends the transfer. With nothing to send, one
// status-only packet (the latency timer's).
QByteArray EmulatedFt232r::inPacketsLocked(int room) {
    const std::int64_t now = clock_ ? clock_->nowMicros() : 0;
    // Moves the bytes that are due into the readable queue, in their order. A reply is never
    // queued for an earlier time than the one before it, so the first entry that is not due ends
    // the search.
    while (!held_.empty() && (!clock_ || held_.front().releaseAt <= now)) {
        toHost_ += held_.front().bytes;
        held_.pop_front();
    }
    QByteArray out;
    int packets = 0;
    // With 512 bytes of room and 100 waiting, the packets are 2 + 62 and 2 + 38, and the short one
    // ends the transfer at 104 bytes. With exactly 62 waiting, the full packet does not end it: a
    // status-only packet follows, 66 bytes in all.
    while (room - out.size() >= 2) {
        if (packetsPerTransfer_ > 0 && packets == packetsPerTransfer_)
            break;
        if (toHost_.isEmpty() && packets > 0 && out.size() % PacketSize != 0)
            break; // the short packet has ended the transfer
        // Packets already built for this transfer are still delivered; only a transfer that is
        // empty at this point ends with ENODEV.
        if (unplugAfter_ == 0) {
            dropOffBus();
            break;
        }
        const int payload = std::min<int>(
            {PacketSize - 2, static_cast<int>(toHost_.size()), static_cast<int>(room - out.size() - 2)});
        out.append(ModemStatus, 2);
        out.append(toHost_.left(payload));
        toHost_.remove(0, payload);
        ++packets;
        if (payload > 0 && unplugAfter_ > 0)
            --unplugAfter_;
        if (payload < PacketSize - 2)
            break;
    }
    return out;
}

// Only the holder's own close gives the interface back. The serial driver is not bound again by
// it, which takes a USBDEVFS_CONNECT.
void EmulatedFt232r::clientClosed(void *client) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (claimedBy_ == client)
        claimedBy_ = nullptr;
}

// Answers one ioctl at a time under the mutex. Reaps come first, then the check that the device is
// there, then the single requests; USBDEVFS_SUBMITURB alone leaves the switch and goes on below
// it. Each path completes the client exactly once, since the calling program waits in its ioctl
// until then.
bool EmulatedFt232r::handleIoctl(Attachment &attachment, void *clientPointer) {
    auto *client = static_cast<UMockdevIoctlClient *>(clientPointer);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);

    std::lock_guard<std::mutex> lock(mutex_);
    // False as well for a file opened before a replug, even though the bridge itself is back on
    // the bus.
    const bool present = attachment.current && onBus_;

    // Answered URBs can be reaped after the device has gone, as the kernel allows.
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        // The blocking USBDEVFS_REAPURB gets this answer too and does not wait: URBs are answered
        // at submission, so nothing is in flight that could finish later.
        if (attachment.done.empty()) {
            umockdev_ioctl_client_complete(client, -1, present ? EAGAIN : ENODEV);
            return true;
        }
        UMockdevIoctlData *urb = attachment.done.front();
        attachment.done.pop_front();
        UMockdevIoctlData *target = umockdev_ioctl_data_resolve(arg, 0, sizeof(void *), nullptr);
        // Writes the URB's address in the caller's own memory into the caller's variable, by which
        // the caller recognises its transfer.
        umockdev_ioctl_data_set_ptr(target, 0, urb);
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(target);
        g_object_unref(urb);
        return true;
    }
    if (!present) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }

    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        // With NO_PACKET_SIZE_LIM libusb submits a bulk transfer as one URB, not in 16 KB pieces.
        // REAP_AFTER_DISCONNECT promises what the reap branch above does for a device that has
        // gone.
        UMockdevIoctlData *caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(guint32), nullptr);
        *reinterpret_cast<guint32 *>(caps->data) = USBDEVFS_CAP_BULK_CONTINUATION |
                                                   USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                                   USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(caps);
        return true;
    }
    case USBDEVFS_GET_SPEED:
        umockdev_ioctl_client_complete(client, 2 /* full speed */, 0);
        return true;
    case USBDEVFS_CONNECTINFO: {
        UMockdevIoctlData *info = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_connectinfo), nullptr);
        auto *connectInfo = reinterpret_cast<usbdevfs_connectinfo *>(info->data);
        connectInfo->devnum = static_cast<unsigned>(devnum_);
        connectInfo->slow = 0;
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(info);
        return true;
    }
    case USBDEVFS_GETDRIVER: {
        // ENODATA is the kernel's answer for an interface without a driver, which libusb reports
        // as no active driver.
        if (!driverBound_) {
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return true;
        }
        UMockdevIoctlData *data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_getdriver), nullptr);
        auto *driver = reinterpret_cast<usbdevfs_getdriver *>(data->data);
        std::snprintf(driver->driver, sizeof driver->driver, "%s", "ftdi_sio");
        umockdev_ioctl_client_complete(client, 0, 0);
        g_object_unref(data);
        return true;
    }
    case USBDEVFS_IOCTL: {
        UMockdevIoctlData *data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ioctl), nullptr);
        const auto *command = reinterpret_cast<const usbdevfs_ioctl *>(data->data);
        int error = 0;
        if (command->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
            if (!driverBound_)
                error = ENODATA;
            else if (refuseDetach_)
                error = refuseDetach_;
            else
                driverBound_ = false;
            requests_.append("detach " + QByteArray(error ? "refused" : "done"));
        } else if (command->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
            // The serial driver can return only once the interface is released; a program that
            // reattaches it before that gets EBUSY.
            error = claimedBy_ ? EBUSY : 0;
            driverBound_ = !claimedBy_;
        } else {
            error = ENOTTY;
        }
        umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
        g_object_unref(data);
        return true;
    }
    case USBDEVFS_DISCONNECT_CLAIM:
    case USBDEVFS_CLAIMINTERFACE: {
        // A plain claim fails with EBUSY while the serial driver is bound, whereas
        // USBDEVFS_DISCONNECT_CLAIM takes the driver off first. A client that repeats its own
        // claim succeeds.
        int error = refuseClaim_;
        if (!error && request == USBDEVFS_DISCONNECT_CLAIM && driverBound_) {
            if (refuseDetach_)
                error = refuseDetach_;
            else
                driverBound_ = false;
        }
        // Held by the serial driver or by another open file (another program): busy.
        if (!error && (driverBound_ || (claimedBy_ && claimedBy_ != clientPointer)))
            error = EBUSY;
        if (!error)
            claimedBy_ = clientPointer;
        requests_.append("claim " + QByteArray(error ? "refused" : "done"));
        umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
        return true;
    }
    case USBDEVFS_RELEASEINTERFACE:
        // A release by a client that does not hold the interface leaves the holder's claim alone
        // and still succeeds.
        if (claimedBy_ == clientPointer)
            claimedBy_ = nullptr;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
        // Acknowledged without effect: the claim and the queued bytes stay as they are, even for
        // USBDEVFS_RESET.
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_DISCARDURB:
        // Every URB is answered as it is submitted: nothing is ever in flight to discard.
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return true;
    case USBDEVFS_SUBMITURB:
        break;
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return true;
    }

    // USBDEVFS_SUBMITURB: answered at once and queued for the reap.
    UMockdevIoctlData *urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    auto *urb = reinterpret_cast<usbdevfs_urb *>(urbData->data);
    UMockdevIoctlData *buffer = umockdev_ioctl_data_resolve(urbData, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                                            static_cast<gsize>(urb->buffer_length), nullptr);
    auto *bytes = reinterpret_cast<std::uint8_t *>(buffer->data);
    // The transfer's outcome goes into the URB, while the submit itself succeeds even for a failed
    // transfer; the host learns of the failure at the reap.
    urb->status = 0;
    urb->actual_length = 0;

    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->buffer_length >= 8) {
        // The first eight bytes are the setup packet with its 16-bit fields low byte first, and
        // the data follows from byte 8. So 40 03 38 41 00 00 00 00 is vendor request 3 with value
        // 0x4138 and index 0, which sets 9600 baud.
        const int requestType = bytes[0], bRequest = bytes[1];
        const int value = bytes[2] | bytes[3] << 8, index = bytes[4] | bytes[5] << 8;
        const int length = bytes[6] | bytes[7] << 8;
        QByteArray reply;
        bool stall = false;
        if (requestType == 0x80 && bRequest == 6) { // GET_DESCRIPTOR
            // The high byte is the descriptor's type and the low one its index: 0x0302 asks for
            // string 2, the product name. A serial string the bridge does not have is stalled.
            const int type = value >> 8, which = value & 0xff;
            const QByteArray all = deviceDescriptors(setup_.hasSerial);
            if (type == 1)
                reply = all.left(18);
            else if (type == 2)
                reply = all.mid(18);
            else if (type == 3 && which == 0)
                reply = QByteArray::fromHex("04030904");
            else if (type == 3 && which == ManufacturerIndex)
                reply = stringDescriptor("FTDI");
            else if (type == 3 && which == ProductIndex)
                reply = stringDescriptor(setup_.description);
            else if (type == 3 && which == SerialIndex && setup_.hasSerial)
                reply = stringDescriptor(setup_.serial);
            else
                stall = true;
        } else if (requestType == 0x80 && bRequest == 8) { // GET_CONFIGURATION
            reply = QByteArray(1, '\1');
        } else if (requestType == 0x80 && bRequest == 0) { // GET_STATUS
            reply = QByteArray(2, '\0');
        } else if ((requestType & 0x60) == 0x40) { // FTDI vendor requests
            // Requests that set something are logged with their raw values, so a test can check
            // them and their order; reads of the modem status, latency and EEPROM are not. An
            // unknown request is logged and acknowledged.
            switch (bRequest) {
            case 0x00: // reset and purges
                requests_.append("reset " + QByteArray::number(value));
                // A reset and a purge of value 2 drop the bytes ready for the host; value 1 drops
                // what the unit has pending. Held bytes stay, since they have not reached the
                // bridge yet.
                if (value == 0) {
                    ++line_.resets;
                    toHost_.clear();
                } else if (value == 2) {
                    ++line_.purgesToHost;
                    toHost_.clear();
                } else if (value == 1) {
                    ++line_.purgesToSerial;
                    unit_.discardPending();
                }
                break;
            case 0x01:
                requests_.append("modem " + hex4(value));
                break;
            case 0x02:
                // The high byte of index selects the flow control and the low one the port, which
                // the log leaves out.
                requests_.append("flow " + hex4(index & 0xff00));
                line_.flowControl = index >> 8;
                break;
            case 0x03:
                requests_.append("baud " + hex4(value) + ' ' + hex4(index));
                line_.baud = decodeBaud(value, index);
                break;
            case 0x04:
                requests_.append("data " + hex4(value));
                // Data bits are in the low byte, parity in bits 8 to 10, stop bits in bits 11 and
                // 12. 0x1208 means 8 data bits, parity 2 and 2 stop bits; other stop codes count
                // as 1.
                line_.dataBits = value & 0xff;
                line_.parity = (value >> 8) & 7;
                line_.stopBits = ((value >> 11) & 3) == 2 ? 2 : 1;
                break;
            case 0x05:
                reply = QByteArray(ModemStatus, 2);
                break;
            case 0x09:
                requests_.append("latency " + QByteArray::number(value));
                line_.latencyMs = value;
                break;
            case 0x0a:
                reply = QByteArray(1, static_cast<char>(line_.latencyMs));
                break;
            case 0x90: // EEPROM word: blank
                reply = QByteArray(2, '\xff');
                break;
            default:
                requests_.append("vendor " + QByteArray::number(bRequest) + ' ' + hex4(value));
                break;
            }
        }
        if (stall) {
            urb->status = -EPIPE;
        } else if (requestType & 0x80) {
            // No more than the host asked for and no more than fits behind the setup packet, whose
            // eight bytes are not counted in actual_length. A request for 8 bytes of the device
            // descriptor gets its first 8 of 18.
            reply = reply.left(std::min(length, urb->buffer_length - 8));
            std::memcpy(bytes + 8, reply.constData(), static_cast<std::size_t>(reply.size()));
            urb->actual_length = static_cast<int>(reply.size());
        } else {
            urb->actual_length = std::min(length, urb->buffer_length - 8);
        }
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x02) {
        const QByteArray sent(reinterpret_cast<const char *>(bytes), urb->buffer_length);
        sentToUnit_ += sent;
        // The unit handles the bytes within this call and may take the bridge off the bus
        // meanwhile, so onBus_ is read only afterwards; the replies of a unit that has gone are
        // dropped.
        const QByteArray replies = unit_.receive(sent);
        if (onBus_)
            takeRepliesLocked(replies);
        // Set even when the unit dropped off while handling these bytes: the write ends well, and
        // later requests get ENODEV.
        urb->actual_length = urb->buffer_length;
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == 0x81) {
        ++bulkIn_;
        const QByteArray packets = inPacketsLocked(urb->buffer_length);
        // Fits the buffer, because inPacketsLocked() counts the status bytes against the room as
        // well as the data.
        std::memcpy(bytes, packets.constData(), static_cast<std::size_t>(packets.size()));
        urb->actual_length = static_cast<int>(packets.size());
    } else {
        urb->status = -EPIPE;
    }

    g_object_unref(buffer);
    // A bulk transfer that still brought bytes keeps its success, so the host gets the last data
    // before it sees the loss.
    if (!onBus_ && urb->actual_length == 0 && urb->type == USBDEVFS_URB_TYPE_BULK) {
        // Gone while this transfer was under way: it ends as the kernel ends it then.
        urb->status = -ENODEV;
    }
    attachment.done.push_back(urbData); // keeps the reference until the reap
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
}
