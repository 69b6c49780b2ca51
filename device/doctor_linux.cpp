/*
 * Finds out why a USB bridge does not open on Linux and words the answer for the user.
 * ProbeBridges gathers facts from sysfs, the device nodes, /proc and libusb. Diagnose then turns
 * those facts into one finding, one sentence and a full report without going back to the device.
 * Probing tries the same steps that opening needs (open, detach the kernel driver, claim the
 * interface) and afterwards undoes what it did. It leaves a bridge alone when another program
 * holds its serial port. The udev rule text, its file name and the places it is looked for are
 * kept together here, so that the advice to install the rule matches the check for it.
 */
#include "device/doctor_linux.h"

#include "device/detection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <grp.h>
#include <libusb.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
// After sys/ioctl.h, which its USBDEVFS_* macros need.
#include <linux/usbdevice_fs.h>

namespace {

constexpr unsigned FtdiVendor = 0x0403;
// libftdi talks to the first interface of a single-port bridge such as the unit's FT232R.
constexpr int BridgeInterface = 0;

// Shared by RuleInstallCommand and RulePlaces, so a rule installed by the suggested command is
// found on the next probe. The number matters as well: udev reads rules in name order, and the
// uaccess tag has to be set before systemd's 73-seat-late.rules acts on it.
const QString RuleFileName = QStringLiteral("60-lumivane-ftdi.rules");

// libusb's own description of an error, in the window's language where libusb has it.
QString usbText(int code) {
    // The locale is a setting of the whole libusb library, not of one call, so other users of
    // libusb_strerror in this process get the same language afterwards.
    libusb_setlocale("ru");
    return QString::fromUtf8(libusb_strerror(code));
}

// The constant's name, such as LIBUSB_ERROR_ACCESS. It is plain ASCII and is not translated, so a
// report stays searchable whatever language usbText answers in.
QString usbName(int code) {
    return QString::fromLatin1(libusb_error_name(code));
}

QString quoted(const QString &text) {
    return QStringLiteral("«%1»").arg(text);
}

// Four octal digits with leading zeros, as chmod takes them: mode bits 0660 give "0660". The mask
// drops the file type bits should the caller pass a raw st_mode.
QString modeText(unsigned mode) {
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString nodeSummary(const NodeFacts &node) {
    if (!node.exists)
        return QCoreApplication::translate("Doctor", "узел не найден");
    // One arg call with three texts fills the markers in a single pass, so a percent sign inside
    // an owner or group name is not taken for a marker.
    return QCoreApplication::translate("Doctor", "владелец %1:%2, права %3")
        .arg(node.owner, node.group, modeText(node.mode));
}

// Joins the holders into one line, for example «term» (PID 412), «modem» (PID 977). An empty list
// gives an empty text, so callers test for that first or know that there is a holder.
QString holderList(const std::vector<NodeHolder> &holders) {
    QStringList names;
    for (const NodeHolder &holder : holders)
        names << QStringLiteral("%1 (PID %2)").arg(quoted(holder.program)).arg(holder.pid);
    return names.join(QStringLiteral(", "));
}

// Lists the facts in the order they were gathered. A step that was not reached for a bridge is
// left out, because its result code would say nothing.
QString factsText(const DoctorFacts &facts) {
    QStringList lines;
    if (!facts.user.isEmpty())
        lines << QCoreApplication::translate("Doctor", "Пользователь: %1").arg(facts.user);
    lines << QCoreApplication::translate("Doctor", "Правило udev: %1")
                 .arg(facts.installedRule.isEmpty() ? QCoreApplication::translate("Doctor", "не установлено")
                                                    : facts.installedRule);
    if (facts.libusbError != 0)
        lines
            << QStringLiteral("libusb: %1 (%2)").arg(usbText(facts.libusbError), usbName(facts.libusbError));
    // An empty list proves that no bridge is attached only when libusb could list the bus. After
    // an error it proves nothing, so the line is held back.
    if (facts.bridges.empty() && facts.libusbError == 0)
        lines << QCoreApplication::translate("Doctor", "Переходников FTDI (0403) на шине USB нет.");
    for (const BridgeFacts &bridge : facts.bridges) {
        lines << QString();
        // The ids are padded to four hex digits, so vendor 0x403 prints as 0403, the form that
        // lsusb and the udev rule use.
        lines << QCoreApplication::translate("Doctor", "Переходник %1:%2, шина %3, адрес %4")
                     .arg(bridge.vendor, 4, 16, QLatin1Char('0'))
                     .arg(bridge.product, 4, 16, QLatin1Char('0'))
                     .arg(bridge.bus)
                     .arg(bridge.address);
        lines << QCoreApplication::translate("Doctor", "Узел: %1, %2")
                     .arg(bridge.node.path, nodeSummary(bridge.node));
        // One line for each libusb call: its name, then success or the error's description and
        // constant name. It appends to lines directly, so the order of the step calls is the order
        // of the report.
        const auto step = [&](const char *call, int code) {
            lines << QStringLiteral("%1: %2").arg(
                QLatin1String(call), code == 0 ? QCoreApplication::translate("Doctor", "успешно")
                                               : QStringLiteral("%1 (%2)").arg(usbText(code), usbName(code)));
        };
        // probeBridge stops before libusb_open when a port is held, so there are no results of
        // later steps to print.
        if (bridge.portHeld) {
            lines << QCoreApplication::translate(
                         "Doctor", "Последовательный порт открыт в программах: %1; переходник не трогали.")
                         .arg(holderList(bridge.holders));
            continue;
        }
        step("libusb_open", bridge.openError);
        if (!bridge.opened)
            continue;
        if (bridge.kernelDriverActive) {
            lines << QCoreApplication::translate("Doctor", "Драйвер ядра: %1")
                         .arg(bridge.kernelDriver.isEmpty() ? QCoreApplication::translate("Doctor", "есть")
                                                            : bridge.kernelDriver);
            step("libusb_detach_kernel_driver", bridge.detachError);
        }
        step("libusb_claim_interface", bridge.claimError);
        // On this path probeBridge looks for holders only after a failed claim, so the line
        // explains the claim error just above it.
        if (!bridge.holders.empty())
            lines << QCoreApplication::translate("Doctor", "Открыт в программах: %1")
                         .arg(holderList(bridge.holders));
    }
    return lines.join(QLatin1Char('\n'));
}

// True when the kernel driver is what blocks the bridge. LIBUSB_ERROR_NOT_FOUND from the detach
// means that no driver was bound any more, which is no refusal. A refused detach followed by a
// successful claim does no harm either, hence the test of claimError.
bool driverRefused(const BridgeFacts &bridge) {
    return bridge.kernelDriverActive && bridge.detachError != 0 &&
           bridge.detachError != LIBUSB_ERROR_NOT_FOUND && bridge.claimError != 0;
}

// Decides which bridge Diagnose reports. portHeld counts although no libusb call failed, because
// the probe stopped there. A detach error alone does not count: what matters is whether the claim
// succeeded.
bool failed(const BridgeFacts &bridge) {
    return bridge.openError != 0 || !bridge.opened || bridge.claimError != 0 || bridge.portHeld;
}

// Expects a bridge for which failed() is true. The checks follow the order of the probe's steps
// and the first match wins, so the cause named is the earliest one. Details are filled in only
// where the fix needs more room than the sentence; Diagnose adds the facts behind them.
Diagnosis diagnoseBridge(const DoctorFacts &facts, const BridgeFacts &bridge) {
    Diagnosis d;
    const QString path = bridge.node.path;
    if (bridge.openError == LIBUSB_ERROR_ACCESS) {
        d.finding = Finding::NotAccessible;
        // Access can be refused with or without the rule, and the fix differs. With no rule file
        // found, the user gets the command that installs it. With one in place, the rule has not
        // taken effect on this node yet, so replugging or triggering udev is advised instead.
        if (facts.installedRule.isEmpty()) {
            d.sentence = QCoreApplication::translate(
                             "Doctor", "Нет доступа к %1 (%2): установите правило udev командой из "
                                       "«Подробнее...» и переподключите устройство.")
                             .arg(path, nodeSummary(bridge.node));
            d.details = QCoreApplication::translate(
                            "Doctor", "Правило udev даёт пользователю за этим компьютером доступ к "
                                      "переходникам FTDI устройств Quorvatex и OBSIDIBOX (и только к "
                                      "ним). Установите его командой:\n\n%1\n\nи "
                                      "переподключите устройство.")
                            .arg(RuleInstallCommand());
        } else {
            d.sentence =
                QCoreApplication::translate("Doctor", "Нет доступа к %1 (%2), хотя правило udev установлено: "
                                                      "переподключите устройство.")
                    .arg(path, nodeSummary(bridge.node));
            d.details = QCoreApplication::translate(
                            "Doctor", "Правило %1 установлено, но к этому переходнику ещё не применено. "
                                      "Переподключите устройство или выполните:\n\n"
                                      "sudo udevadm control --reload-rules && sudo udevadm trigger\n\n"
                                      "Доступ даётся пользователю, который сидит за этим компьютером; "
                                      "вход по сети (ssh) его не получает.")
                            .arg(facts.installedRule);
        }
        return d;
    }
    if (bridge.openError != 0) {
        d.finding = Finding::UsbError;
        d.sentence = QCoreApplication::translate("Doctor",
                                                 "Ошибка USB при открытии %1: %2; переподключите устройство.")
                         .arg(path, usbText(bridge.openError));
        return d;
    }
    // Does not compete with the open errors above for facts from probeBridge, which returns before
    // opening the device when a port is held.
    if (bridge.portHeld) {
        d.finding = Finding::Busy;
        d.sentence = QCoreApplication::translate(
                         "Doctor", "Последовательный порт USB-переходника открыт в программе %1: закройте её "
                                   "и повторите.")
                         .arg(holderList(bridge.holders));
        return d;
    }
    // Has to come before the LIBUSB_ERROR_BUSY test: an interface still bound to a kernel driver
    // also fails to claim with that code, and the user would be told to close a program that does
    // not exist.
    if (driverRefused(bridge)) {
        d.finding = Finding::DriverNotDetachable;
        if (bridge.kernelDriver.isEmpty()) {
            d.sentence = QCoreApplication::translate(
                             "Doctor", "Драйвер ядра не отпускает USB-переходник (%1): переподключите "
                                       "устройство.")
                             .arg(usbText(bridge.detachError));
        } else {
            // The driver's name appears twice in this sentence, and one arg call is enough because
            // it replaces each occurrence of %1.
            d.sentence = QCoreApplication::translate("Doctor",
                                                     "Драйвер ядра %1 не отпускает USB-переходник: выполните "
                                                     "«sudo modprobe -r %1» и повторите.")
                             .arg(bridge.kernelDriver);
            d.details = QCoreApplication::translate(
                            "Doctor", "Драйвер можно выгрузить командой:\n\nsudo modprobe -r %1\n\n"
                                      "Последовательные порты других переходников FTDI пропадут до "
                                      "их переподключения.")
                            .arg(bridge.kernelDriver);
        }
        return d;
    }
    if (bridge.claimError == LIBUSB_ERROR_BUSY) {
        d.finding = Finding::Busy;
        // The claim says that somebody has the interface, but FindHolders can see only processes
        // whose descriptors this user may read. With no name to give, the details say why.
        if (bridge.holders.empty()) {
            d.sentence = QCoreApplication::translate(
                "Doctor", "USB-переходник занят другой программой: закройте её и повторите.");
            d.details = QCoreApplication::translate(
                            "Doctor", "Программа, которая держит %1, не видна этому пользователю в /proc.")
                            .arg(path);
        } else {
            d.sentence = QCoreApplication::translate(
                             "Doctor", "USB-переходник занят программой %1: закройте её и повторите.")
                             .arg(holderList(bridge.holders));
        }
        return d;
    }
    // What is left for probed facts is a claim that failed with a code other than busy, so
    // claimError is the one to describe.
    d.finding = Finding::UsbError;
    d.sentence =
        QCoreApplication::translate("Doctor", "Ошибка USB при захвате %1: %2; переподключите устройство.")
            .arg(path, usbText(bridge.claimError));
    return d;
}

} // namespace

// Vendor, product id and product string must all match, so other bridges with the same chip keep
// their permissions. MODE and GROUP serve members of plugdev, the uaccess tag gives access to the
// user at the local seat, and ID_MM_DEVICE_IGNORE tells ModemManager to stay off the port.
QString UdevRuleLine() {
    // The packaged rule's own line (packaging/udev), so that a rule installed by hand gives what the
    // package gives.
    return QStringLiteral(
        "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"0403\", "
        "ATTR{idProduct}==\"6001|6010|6011|6014|6015\", ATTR{product}==\"Quorvatex|OBSIDIBOX\", "
        "ENV{ID_MM_DEVICE_IGNORE}=\"1\", "
        "MODE=\"0660\", GROUP=\"plugdev\", TAG+=\"uaccess\"");
}

// The rule is full of double quotes, so the shell gets it in single quotes; a single quote added
// to UdevRuleLine would break the command. tee runs under sudo because a plain redirection would
// be opened by the user's own shell. The trigger applies the rule to devices already plugged in.
QString RuleInstallCommand() {
    return QStringLiteral("echo '%1' | sudo tee /etc/udev/rules.d/%2 >/dev/null && sudo udevadm control "
                          "--reload-rules && sudo udevadm trigger")
        .arg(UdevRuleLine(), RuleFileName);
}

// /etc comes first because udev prefers it over the packaged folders when the same file name
// exists in both, and ProbeBridges reports the first place that exists.
std::vector<QString> RulePlaces() {
    return {QStringLiteral("/etc/udev/rules.d/") + RuleFileName,
            QStringLiteral("/usr/lib/udev/rules.d/") + RuleFileName,
            QStringLiteral("/lib/udev/rules.d/") + RuleFileName};
}

// Goes from the widest cause to the narrowest: the bus could not be listed, no bridge is there,
// one bridge fails, all of them open. Since it works from the given facts alone, a case can be
// tried by filling in DoctorFacts by hand.
Diagnosis Diagnose(const DoctorFacts &facts) {
    Diagnosis d;
    if (facts.libusbError != 0) {
        d.finding = Finding::UsbError;
        d.sentence = QCoreApplication::translate("Doctor", "libusb не может опросить шину USB: %1.")
                         .arg(usbText(facts.libusbError));
    } else if (facts.bridges.empty()) {
        d.finding = Finding::NoBridge;
        d.sentence = QCoreApplication::translate(
            "Doctor", "USB-переходник FTDI не найден: подключите устройство кабелем USB.");
    } else {
        // The first failing bridge is the one reported, whatever its position. With two bridges,
        // where the first opens and the second is refused with LIBUSB_ERROR_ACCESS, the finding is
        // NotAccessible for the second. The report below still lists both.
        const BridgeFacts *trouble = nullptr;
        for (const BridgeFacts &bridge : facts.bridges)
            if (failed(bridge)) {
                trouble = &bridge;
                break;
            }
        if (trouble) {
            d = diagnoseBridge(facts, *trouble);
        } else {
            d.finding = Finding::Opens;
            d.sentence = QCoreApplication::translate(
                "Doctor", "USB-переходник сейчас открывается: повторите операцию.");
        }
    }
    // The sentence, the fix spelt out where it needs more room, then every fact it rests on.
    QStringList parts{d.sentence};
    // d.details is read into parts here and overwritten by the joined text below, so the order
    // matters. Without a longer fix the report is just the sentence, a blank line and the facts.
    if (!d.details.isEmpty())
        parts << d.details;
    parts << factsText(facts);
    d.details = parts.join(QStringLiteral("\n\n"));
    return d;
}

// When stat fails for whatever reason, the result carries the path alone.
NodeFacts StatNode(const QString &path) {
    NodeFacts node;
    node.path = path;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return node;
    node.exists = true;
    node.ownerUid = st.st_uid;
    node.groupGid = st.st_gid;
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: a
    // character device's 020664 becomes 0664.
    node.mode = st.st_mode & 07777;
    // getpwuid and getgrgid return storage that a later call may overwrite, so each name is copied
    // at once. An id without an entry is shown as its number.
    const passwd *pw = ::getpwuid(st.st_uid);
    node.owner = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
    const group *gr = ::getgrgid(st.st_gid);
    node.group = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
    return node;
}

// Finds the other processes that have path open by comparing what each descriptor under proc
// refers to with the target. A process that ends during the scan drops out by itself, since its
// folder lists nothing or its links no longer resolve. Each process is listed once, and the result
// is empty when path itself cannot be examined.
std::vector<NodeHolder> FindHolders(const QString &path, const QString &proc) {
    std::vector<NodeHolder> holders;
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return holders;
    // Device nodes are compared by device number and kind, because one device can be reached
    // through several nodes with different inodes. Other files are compared by file system and
    // inode, which identify the file whatever name it was opened by.
    const bool device = S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode);
    const auto same = [&](const struct stat &st) {
        if (device)
            return (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && st.st_rdev == target.st_rdev &&
                   (st.st_mode & S_IFMT) == (target.st_mode & S_IFMT);
        return st.st_dev == target.st_dev && st.st_ino == target.st_ino;
    };
    const int self = static_cast<int>(::getpid());
    const QStringList pids = QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : pids) {
        // /proc also holds folders that are not processes, such as sys, and the link self. A name
        // that is not a number is passed over, and so is this program, which must not be reported
        // as its own obstacle.
        bool isPid = false;
        const int pid = name.toInt(&isPid);
        if (!isPid || pid == self)
            continue;
        const QString fdFolder = proc + QLatin1Char('/') + name + QStringLiteral("/fd");
        // Another user's descriptors are hidden from us; that is a fact the caller reports.
        const QStringList fds = QDir(fdFolder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            const QString link = fdFolder + QLatin1Char('/') + fd;
            struct stat st {};
            // stat follows the descriptor's link to the open file itself, so the comparison does
            // not depend on the path the other program used.
            if (::stat(QFile::encodeName(link).constData(), &st) != 0 || !same(st))
                continue;
            NodeHolder holder;
            holder.pid = pid;
            // The kernel ends comm with a newline, which trimmed() removes.
            QFile comm(proc + QLatin1Char('/') + name + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly))
                holder.program = QString::fromLocal8Bit(comm.readAll()).trimmed();
            holder.path = QFileInfo(link).symLinkTarget();
            holders.push_back(holder);
            // One matching descriptor is enough; a program with the node open twice would
            // otherwise be named twice.
            break;
        }
    }
    return holders;
}

namespace {

// usbfs pads both numbers to three digits: bus 1, address 12 is /dev/bus/usb/001/012.
QString nodePath(int bus, int address) {
    return QStringLiteral("/dev/bus/usb/%1/%2")
        .arg(bus, 3, 10, QLatin1Char('0'))
        .arg(address, 3, 10, QLatin1Char('0'));
}

// sysfs names the device by its bus and port path ("1-1.4"); its first interface is ":1.0".
QString sysfsInterface(libusb_device *device) {
    // USB allows at most seven levels of ports, so eight entries are enough. A count of zero (a
    // root hub) or a negative error gives an empty path, which the callers take as "not in sysfs".
    std::uint8_t ports[8];
    const int count = libusb_get_port_numbers(device, ports, sizeof ports);
    if (count <= 0)
        return {};
    QString name = QString::number(libusb_get_bus_number(device)) + QLatin1Char('-');
    for (int i = 0; i < count; ++i)
        name += (i ? QStringLiteral(".") : QString()) + QString::number(ports[i]);
    // Bus 1 with ports 1 and 4 gives /sys/bus/usb/devices/1-1.4:1.0. After the colon come the
    // configuration, taken as 1, and the interface.
    return QStringLiteral("/sys/bus/usb/devices/%1:1.%2").arg(name).arg(BridgeInterface);
}

// The driver bound to the interface: sysfs names it, and so does usbfs, which libusb asks too but
// does not pass on.
QString kernelDriverName(const QString &interfaceFolder, const QString &node) {
    // The driver entry is a link to the driver's own folder, so the last part of its target is the
    // name. It exists only while the driver is bound.
    if (!interfaceFolder.isEmpty()) {
        const QFileInfo driver(interfaceFolder + QStringLiteral("/driver"));
        if (driver.exists())
            return QFileInfo(driver.symLinkTarget()).fileName();
    }
    // usbfs answers this request only on a descriptor opened for writing, so without access to the
    // node the name stays empty. The reports have a wording for a driver without a name.
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return {};
    usbdevfs_getdriver request{};
    request.interface = BridgeInterface;
    QString name;
    if (::ioctl(fd, USBDEVFS_GETDRIVER, &request) == 0) {
        // Makes sure the fixed-size name ends in a zero byte before it is read as a string.
        request.driver[sizeof request.driver - 1] = '\0';
        name = QString::fromLatin1(request.driver);
    }
    ::close(fd);
    return name;
}

// The serial ports the kernel driver made for the bridge (ttyUSB0, ...), as device nodes.
QStringList serialPorts(const QString &interfaceFolder) {
    QStringList ports;
    if (interfaceFolder.isEmpty())
        return ports;
    for (const QString &name :
         QDir(interfaceFolder).entryList({QStringLiteral("tty*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        ports << QStringLiteral("/dev/") + name;
    return ports;
}

// The device's sysfs folder ("/sys/bus/usb/devices/1-1.4"), from its interface's.
QString sysfsDevice(const QString &interfaceFolder) {
    // Cuts at the colon that separates device from interface. An empty interface path has none and
    // gives an empty result.
    const qsizetype colon = interfaceFolder.lastIndexOf(u':');
    return colon < 0 ? QString() : interfaceFolder.left(colon);
}

// The USB product string as the kernel read it at plug-in: no request to the device. Empty when
// sysfs does not have it.
QByteArray sysfsProduct(libusb_device *device) {
    const QString folder = sysfsDevice(sysfsInterface(device));
    if (folder.isEmpty())
        return {};
    QFile product(folder + QStringLiteral("/product"));
    if (!product.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = product.readAll();
    // sysfs adds one newline behind the value. Just that one is removed, so the string compared is
    // the one the device reported.
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

// Whether detection could take the bridge for a unit. Only the product string decides, as it does
// for detection; one that cannot be had (the node cannot be opened) leaves the bridge in question.
bool mayBeAUnit(libusb_device *device, const libusb_device_descriptor &descriptor) {
    QByteArray product = sysfsProduct(device);
    // The device is asked only when sysfs had nothing and the descriptor says there is a product
    // string; index 0 means there is none.
    if (product.isEmpty() && descriptor.iProduct != 0) {
        libusb_device_handle *handle = nullptr;
        // Doubt counts as yes. Dropping a bridge whose node refuses to open would turn a
        // permission problem into "no bridge found".
        if (libusb_open(device, &handle) != 0)
            return true;
        unsigned char text[256] = {};
        const int length =
            libusb_get_string_descriptor_ascii(handle, descriptor.iProduct, text, sizeof text - 1);
        libusb_close(handle);
        if (length < 0)
            return true;
        product = QByteArray(reinterpret_cast<const char *>(text), length);
    }
    return DeviceDetection::isUnitDescription(product.constData());
}

// The other programs that hold one of the serial ports (a terminal, a modem manager).
std::vector<NodeHolder> portHolders(const QStringList &ports) {
    std::vector<NodeHolder> holders;
    for (const QString &port : ports)
        for (NodeHolder &holder : FindHolders(port))
            holders.push_back(holder);
    return holders;
}

// Runs the steps that opening the bridge needs and records each result. Each early return leaves
// the later fields untouched, and factsText and diagnoseBridge rely on portHeld and opened to know
// how far it got. Both the port list and the driver's name are taken before the detach, because
// the sysfs entries they come from vanish with the driver.
void probeBridge(libusb_device *device, BridgeFacts &bridge) {
    const QString interfaceFolder = sysfsInterface(device);
    const QStringList ports = serialPorts(interfaceFolder);
    // A serial port in use is left alone: detaching the driver would hang up whoever holds it.
    bridge.holders = portHolders(ports);
    if (!bridge.holders.empty()) {
        bridge.portHeld = true;
        return;
    }
    libusb_device_handle *handle = nullptr;
    bridge.openError = libusb_open(device, &handle);
    if (bridge.openError != 0)
        return;
    bridge.opened = true;

    bridge.kernelDriverActive = libusb_kernel_driver_active(handle, BridgeInterface) == 1;
    if (bridge.kernelDriverActive)
        bridge.kernelDriver = kernelDriverName(interfaceFolder, bridge.node.path);
    bool detached = false;
    if (bridge.kernelDriverActive) {
        bridge.detachError = libusb_detach_kernel_driver(handle, BridgeInterface);
        detached = bridge.detachError == 0;
    }
    // Tried even after a failed detach, because driverRefused needs both results to tell a real
    // obstacle from a harmless error.
    bridge.claimError = libusb_claim_interface(handle, BridgeInterface);
    // The claim was just a test. It has to be released before the driver is put back, since the
    // kernel driver cannot bind to an interface that is still claimed. Reattaching also needs the
    // open handle, so the close comes last.
    if (bridge.claimError == 0)
        libusb_release_interface(handle, BridgeInterface);
    // A serial port that worked before the doctor looked stays as it was.
    if (detached)
        libusb_attach_kernel_driver(handle, BridgeInterface);
    libusb_close(handle);

    // Who holds the device node, and the ports once more: none held a port before the claim, but
    // a program may have opened one since, and that is the likelier reason the claim failed.
    if (bridge.claimError != 0) {
        bridge.holders = FindHolders(bridge.node.path);
        for (NodeHolder &holder : portHolders(ports))
            bridge.holders.push_back(holder);
    }
}

} // namespace

DoctorFacts ProbeBridges() {
    DoctorFacts facts;
    // The effective user is the one whose rights decide whether a node opens. Without a passwd
    // entry the name stays empty and the report leaves the line out.
    if (const passwd *pw = ::getpwuid(::geteuid()))
        facts.user = QString::fromLocal8Bit(pw->pw_name);
    for (const QString &place : RulePlaces())
        if (QFileInfo::exists(place)) {
            facts.installedRule = place;
            break;
        }

    libusb_context *context = nullptr;
    // User and rule are already recorded here, so they still appear in the report when libusb
    // fails to start. A failed init leaves no context to release.
    facts.libusbError = libusb_init(&context);
    if (facts.libusbError != 0)
        return facts;
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    // A negative count is a libusb error code and is kept as such. An empty bus is no error and
    // simply leaves the bridges empty.
    if (count < 0) {
        facts.libusbError = static_cast<int>(count);
        libusb_exit(context);
        return facts;
    }
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        // libusb gives the descriptor's numbers in host byte order, so the vendor compares
        // directly. A device whose descriptor cannot be read is passed over.
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0 || descriptor.idVendor != FtdiVendor)
            continue;
        // Another FTDI device (a programmer, a console cable) is none of the doctor's business.
        if (!mayBeAUnit(list[i], descriptor))
            continue;
        BridgeFacts bridge;
        bridge.vendor = descriptor.idVendor;
        bridge.product = descriptor.idProduct;
        bridge.bus = libusb_get_bus_number(list[i]);
        bridge.address = libusb_get_device_address(list[i]);
        bridge.node = StatNode(nodePath(bridge.bus, bridge.address));
        probeBridge(list[i], bridge);
        facts.bridges.push_back(bridge);
    }
    // The 1 also drops the list's reference to each device. This must wait until the probing is
    // done, since the loop uses the devices straight from the list, and must come before
    // libusb_exit. The recorded facts are plain values and outlive both.
    libusb_free_device_list(list, 1);
    libusb_exit(context);
    return facts;
}

Diagnosis DiagnoseBridges() {
    return Diagnose(ProbeBridges());
}
