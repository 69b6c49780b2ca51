/*
 * Checks the Linux doctor in two ways. For the diagnosis, facts about the USB bridges are written
 * out by hand, each case spoiling a copy of a bridge on which every step worked, and Diagnose must
 * turn them into the expected finding, a one-line sentence and the details. The udev rule,
 * StatNode and FindHolders are instead run against real things: the rules file in the source tree,
 * files in temporary folders and child processes that keep a file open. Those children are polled
 * for, because a new process needs a moment to open its file, and are killed and reaped before the
 * results are judged.
 */
#include "device/doctor_linux.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <csignal>
#include <libusb.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. holdOpen hands it to posix_spawn so that the shell
// inherits the test's environment, including the PATH by which it finds sleep.
extern char **environ;

namespace {

// Leaves ownerUid at its default, so cases built with this describe the owner by name only. The
// mode is the bare permission bits, written in octal.
NodeFacts node(const char *path, const char *owner, const char *group, unsigned mode) {
    NodeFacts n;
    n.path = QString::fromLatin1(path);
    n.exists = true;
    n.owner = QString::fromLatin1(owner);
    n.group = QString::fromLatin1(group);
    n.mode = mode;
    return n;
}

// A unit's FT232R on bus 1 at address 4 whose every step went through.
BridgeFacts workingBridge() {
    BridgeFacts b;
    b.bus = 1;
    // Must agree with the node's path below: usbfs names nodes by bus and address in three digits
    // each, so bus 1 and address 4 give 001/004.
    b.address = 4;
    b.product = 0x6001;
    b.node = node("/dev/bus/usb/001/004", "root", "plugdev", 0664);
    b.opened = true;
    b.kernelDriverActive = true;
    b.kernelDriver = QStringLiteral("ftdi_sio");
    return b;
}

// The bridge is copied into the facts, so a case may go on changing its own bridge for the next
// entry without touching those already in the list.
DoctorFacts withBridge(const BridgeFacts &bridge) {
    DoctorFacts facts;
    facts.user = QStringLiteral("anna");
    facts.bridges.push_back(bridge);
    return facts;
}

// One row of the table: the facts given, the finding expected, and fragments that must occur in
// the sentence and in the details. An empty list asks nothing of that text. The name becomes part
// of the test's name, so it must be unique and made of letters and digits.
struct Case {
    const char *name;
    DoctorFacts facts;
    Finding finding;
    std::vector<QString> inSentence;
    std::vector<QString> inDetails;
};

std::vector<Case> cases() {
    // The doctor quotes libusb in the window's language.
    libusb_setlocale("ru");
    // The language set above is global to libusb, so it still holds when Diagnose runs later, and
    // the texts taken from libusb_strerror here match those the sentence quotes.
    std::vector<Case> all;
    {
        // The bridge list is empty here as well, so this also fixes the order: a libusb that
        // failed is reported as such and not as a missing bridge.
        DoctorFacts facts;
        facts.libusbError = LIBUSB_ERROR_NO_MEM;
        all.push_back({"LibusbCannotStart",
                       facts,
                       Finding::UsbError,
                       {QString::fromUtf8(libusb_strerror(LIBUSB_ERROR_NO_MEM))},
                       {"LIBUSB_ERROR_NO_MEM"}});
    }
    all.push_back({"NoBridgeAttached",
                   DoctorFacts{},
                   Finding::NoBridge,
                   {"USB-переходник FTDI не найден: подключите устройство кабелем USB."},
                   {"Переходников FTDI (0403) на шине USB нет."}});
    {
        BridgeFacts b = workingBridge();
        // With root:root and 0664, a user outside the group root has only the read bit, which is
        // why the open below is refused.
        b.node = node("/dev/bus/usb/001/004", "root", "root", 0664);
        b.opened = false;
        b.openError = LIBUSB_ERROR_ACCESS;
        all.push_back({"NodeNotAccessibleWithoutRule",
                       withBridge(b),
                       Finding::NotAccessible,
                       {"/dev/bus/usb/001/004", "root:root", "0664", "установите правило udev"},
                       {RuleInstallCommand(), "LIBUSB_ERROR_ACCESS", "Пользователь: anna",
                        "Правило udev: не установлено"}});
        // The same refusal with the rule already in place: the advice changes from installing the
        // rule to reconnecting the device or triggering udev.
        DoctorFacts installed = withBridge(b);
        installed.installedRule = QStringLiteral("/usr/lib/udev/rules.d/60-lumivane-ftdi.rules");
        all.push_back({"NodeNotAccessibleWithRuleInstalled",
                       installed,
                       Finding::NotAccessible,
                       {"/dev/bus/usb/001/004", "правило udev установлено", "переподключите"},
                       {"/usr/lib/udev/rules.d/60-lumivane-ftdi.rules", "sudo udevadm trigger"}});
    }
    {
        BridgeFacts b = workingBridge();
        // The open succeeded and only the claim failed, which is what sets this group apart from
        // the access cases.
        b.claimError = LIBUSB_ERROR_BUSY;
        b.holders.push_back({4242, QStringLiteral("lumivane"), QStringLiteral("/dev/bus/usb/001/004")});
        all.push_back({"BusyNamesTheHolder",
                       withBridge(b),
                       Finding::Busy,
                       {"«lumivane» (PID 4242)", "закройте"},
                       {"LIBUSB_ERROR_BUSY"}});
        // This holder has the serial port open and not the USB node, yet counts as well. The
        // sentence keeps the order of the list: PID 4242 comes before 17.
        b.holders.push_back({17, QStringLiteral("minicom"), QStringLiteral("/dev/ttyUSB0")});
        all.push_back({"BusyNamesEveryHolder",
                       withBridge(b),
                       Finding::Busy,
                       {"«lumivane» (PID 4242), «minicom» (PID 17)"},
                       {}});
        // With the claim still busy but nobody to name, the sentence speaks of another program in
        // general and the details say that the holder cannot be seen.
        b.holders.clear();
        all.push_back({"BusyHolderNotVisible",
                       withBridge(b),
                       Finding::Busy,
                       {"занят другой программой"},
                       {"не видна этому пользователю в /proc"}});
    }
    {
        BridgeFacts b = workingBridge();
        // Both errors are set: a driver that stays attached also makes the claim busy. The refused
        // detach must win, since closing another program would not help.
        b.detachError = LIBUSB_ERROR_NOT_SUPPORTED;
        b.claimError = LIBUSB_ERROR_BUSY;
        all.push_back({"DriverNotDetachable",
                       withBridge(b),
                       Finding::DriverNotDetachable,
                       {"ftdi_sio", "sudo modprobe -r ftdi_sio"},
                       {"LIBUSB_ERROR_NOT_SUPPORTED", "Драйвер ядра: ftdi_sio"}});
        // Without a driver name there is no module to put into the modprobe command, so libusb's
        // own text is expected in its place.
        b.kernelDriver.clear();
        all.push_back({"DriverNotDetachableUnnamed",
                       withBridge(b),
                       Finding::DriverNotDetachable,
                       {QString::fromUtf8(libusb_strerror(LIBUSB_ERROR_NOT_SUPPORTED))},
                       {}});
    }
    {
        BridgeFacts b = workingBridge();
        b.opened = false;
        // Only LIBUSB_ERROR_ACCESS points at permissions; another open error is passed on in
        // libusb's words together with the node's path.
        b.openError = LIBUSB_ERROR_NO_DEVICE;
        all.push_back({"OpenFailsOtherwise",
                       withBridge(b),
                       Finding::UsbError,
                       {QString::fromUtf8(libusb_strerror(LIBUSB_ERROR_NO_DEVICE)), "/dev/bus/usb/001/004"},
                       {"LIBUSB_ERROR_NO_DEVICE"}});
        // Starts afresh, or the open error of the case before would still be set.
        b = workingBridge();
        b.claimError = LIBUSB_ERROR_IO;
        all.push_back({"ClaimFailsOtherwise",
                       withBridge(b),
                       Finding::UsbError,
                       {QString::fromUtf8(libusb_strerror(LIBUSB_ERROR_IO))},
                       {"LIBUSB_ERROR_IO"}});
    }
    {
        BridgeFacts b = workingBridge();
        all.push_back({"EveryStepWorks", withBridge(b), Finding::Opens, {"повторите"}, {}});
        // A detach refused for a driver that was not there is no trouble when the claim works.
        b.detachError = LIBUSB_ERROR_NOT_FOUND;
        all.push_back({"NoDriverToDetach", withBridge(b), Finding::Opens, {}, {}});
        b = workingBridge();
        b.detachError = LIBUSB_ERROR_ACCESS;
        all.push_back({"DetachRefusedButClaimed", withBridge(b), Finding::Opens, {}, {}});
    }
    {
        // The working bridge is not the one in trouble.
        BridgeFacts good = workingBridge();
        // Put second on purpose: a diagnosis that looked only at the first bridge would answer
        // Opens. The details must still list the healthy bridge at 001/004.
        BridgeFacts locked = workingBridge();
        locked.address = 9;
        locked.node = node("/dev/bus/usb/001/009", "root", "root", 0600);
        locked.opened = false;
        locked.openError = LIBUSB_ERROR_ACCESS;
        DoctorFacts facts = withBridge(good);
        facts.bridges.push_back(locked);
        all.push_back({"SecondBridgeInTrouble",
                       facts,
                       Finding::NotAccessible,
                       {"/dev/bus/usb/001/009", "0600"},
                       {"/dev/bus/usb/001/004"}});
    }
    {
        BridgeFacts b = workingBridge();
        b.opened = false;
        b.openError = LIBUSB_ERROR_ACCESS;
        // Clears owner, group and mode along with the existence flag, so only the path is left to
        // report. The finding still follows from the refused open.
        b.node = NodeFacts{};
        b.node.path = QStringLiteral("/dev/bus/usb/001/004");
        all.push_back({"NodeVanished", withBridge(b), Finding::NotAccessible, {"узел не найден"}, {}});
    }
    return all;
}

class DiagnoseTest : public ::testing::TestWithParam<Case> {};

// The finding's text is printed on failure, since the fragments alone would not show which
// sentence was chosen.
TEST_P(DiagnoseTest, FactsGiveOneSentenceWithTheFix) {
    const Case &c = GetParam();
    const Diagnosis d = Diagnose(c.facts);
    EXPECT_EQ(d.finding, c.finding) << d.sentence.toStdString();
    for (const QString &part : c.inSentence)
        EXPECT_TRUE(d.sentence.contains(part))
            << d.sentence.toStdString() << "\n lacks " << part.toStdString();
    for (const QString &part : c.inDetails)
        EXPECT_TRUE(d.details.contains(part)) << d.details.toStdString() << "\n lacks " << part.toStdString();
    // One sentence for the status line, which the details box repeats above the facts.
    EXPECT_FALSE(d.sentence.contains(QLatin1Char('\n')));
    EXPECT_TRUE(d.sentence.endsWith(QLatin1Char('.')));
    EXPECT_TRUE(d.details.startsWith(d.sentence));
}

// The table is built once, when GoogleTest registers the tests, before the first of them runs.
INSTANTIATE_TEST_SUITE_P(Doctor, DiagnoseTest, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The rule exists twice, in the packaged file and in the code that builds the command. This keeps
// the two identical.
TEST(DoctorRule, CommandInstallsTheRuleThePackageShips) {
    QFile file(QStringLiteral(LUMIVANE_SOURCE_DIR "/packaging/udev/60-lumivane-ftdi.rules"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList rules;
    QTextStream in(&file);
    // Blank lines and comments are dropped, so what remains must be exactly one rule; a second one
    // in the file fails the comparison too.
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            rules << line;
    }
    ASSERT_EQ(rules, QStringList{UdevRuleLine()});
    // ModemManager skips devices marked this way, so it does not probe the bridge as if it were a
    // modem.
    EXPECT_TRUE(UdevRuleLine().contains(QStringLiteral("ENV{ID_MM_DEVICE_IGNORE}=\"1\"")));
    EXPECT_TRUE(UdevRuleLine().contains(QStringLiteral("TAG+=\"uaccess\"")));
    // Only a bridge that calls itself a unit: other equipment behind FTDI bridges is not the seat's.
    EXPECT_TRUE(UdevRuleLine().contains(QStringLiteral("ATTR{product}==\"Quorvatex|OBSIDIBOX\", ")));
    // Without a seat (ssh, a service) the plugdev group still reaches the bridge.
    EXPECT_TRUE(UdevRuleLine().contains(QStringLiteral("GROUP=\"plugdev\"")));
    EXPECT_TRUE(UdevRuleLine().contains(QStringLiteral("MODE=\"0660\"")));
    // The command goes through a shell: the rule travels in single quotes, so it must hold none.
    EXPECT_FALSE(UdevRuleLine().contains(QLatin1Char('\'')));
    EXPECT_TRUE(RuleInstallCommand().startsWith(QStringLiteral("echo '") + UdevRuleLine() + "' | sudo tee "));
    // The file name equals the packaged one: udev lets a file in /etc take the place of one of the
    // same name under /usr/lib, so the rule is not applied twice.
    EXPECT_TRUE(RuleInstallCommand().contains(QStringLiteral("/etc/udev/rules.d/60-lumivane-ftdi.rules")));
    EXPECT_TRUE(RuleInstallCommand().endsWith(QStringLiteral("sudo udevadm trigger")));
}

TEST(DoctorNode, OwnerAndModeAsStatSeesThem) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("004"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Sets the mode outright, because the one given at creation depends on the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    const NodeFacts facts = StatNode(path);
    EXPECT_TRUE(facts.exists);
    // Only permission bits are expected: stat reports a regular file like this as 0100600, so the
    // file type must have been masked off.
    EXPECT_EQ(facts.mode, 0600u);
    EXPECT_EQ(facts.ownerUid, ::geteuid());
    EXPECT_FALSE(facts.owner.isEmpty());
    EXPECT_FALSE(StatNode(dir.filePath(QStringLiteral("gone"))).exists);
}

// Starts a process that holds path open until it is killed.
pid_t holdOpen(const QString &path) {
    // Kept in a variable because argv below points into its buffer until the spawn returns.
    const QByteArray file = QFile::encodeName(path);
    // The argument after the script becomes $0, so the path needs no quoting. The second exec
    // turns the shell into sleep under the same PID with descriptor 3 still open, which is why the
    // tests expect the spawned PID and the name sleep. The 30 seconds bound the child's life
    // should the test die first.
    const char *argv[] = {"sh", "-c", "exec 3<\"$0\"; exec sleep 30", file.constData(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number, not -1. Failure is reported as 0, which callers must
    // reject before kill, since kill(0) signals the whole process group.
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        return 0;
    return pid;
}

TEST(DoctorHolders, NamesTheProcessThatHoldsTheNode) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ttyUSB0"));
    QFile ours(path);
    ASSERT_TRUE(ours.open(QIODevice::WriteOnly)); // our own descriptor is never reported
    const pid_t child = holdOpen(path);
    ASSERT_GT(child, 0);
    std::vector<NodeHolder> holders;
    // Waits up to 200 times 10 ms, about two seconds. The child may first be seen as the shell, so
    // a result is thrown away until its program is sleep.
    for (int i = 0; i < 200 && holders.empty(); ++i) {
        holders = FindHolders(path);
        if (holders.empty() || holders.front().program != QStringLiteral("sleep")) {
            holders.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Asserted only after the child is gone, as a failed assertion leaves the test at once and
    // would leave the process running.
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders.front().pid, child);
    EXPECT_EQ(holders.front().program, QStringLiteral("sleep"));
    EXPECT_EQ(holders.front().path, path);
    // The test's own descriptor is still open here, so an empty list shows both that the dead
    // child is forgotten and that the caller is left out.
    EXPECT_TRUE(FindHolders(path).empty());
}

TEST(DoctorHolders, DeviceNodesMatchByDeviceNumber) {
    // /dev/null reached under another name is the same device: the holder is found.
    QTemporaryDir dir;
    // The child opens /dev/null itself while the search is given this link, so comparing the path
    // strings would find nothing.
    const QString alias = dir.filePath(QStringLiteral("null-alias"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), alias));
    const pid_t child = holdOpen(QStringLiteral("/dev/null"));
    ASSERT_GT(child, 0);
    bool found = false;
    for (int i = 0; i < 200 && !found; ++i) {
        // Other processes commonly have /dev/null open too, so the child's PID is looked for among
        // the holders and their number is not checked.
        for (const NodeHolder &holder : FindHolders(alias))
            found = found || holder.pid == child;
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(found);
}

} // namespace
