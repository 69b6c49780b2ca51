// The permission doctor through the real libusb against the emulated bridge: each refusal the
// bridge can make comes out as its finding, and a look at a working bridge leaves it as it was.
#include "device/doctor_linux.h"
#include "tests/usb/usb_fixture.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <libusb.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DoctorOnBridgeTest : public UsbTest {
protected:
    Diagnosis diagnose() {
        facts = ProbeBridges();
        return Diagnose(facts);
    }
    DoctorFacts facts;
};

TEST_F(DoctorOnBridgeTest, NothingOnTheBus) {
    EXPECT_EQ(diagnose().finding, Finding::NoBridge);
    EXPECT_EQ(facts.libusbError, 0);
    EXPECT_TRUE(facts.bridges.empty());
}

TEST_F(DoctorOnBridgeTest, UnpluggedBridgeIsNotThere) {
    EmulatedFt232r &bridge = plug();
    bridge.unplug();
    EXPECT_EQ(diagnose().finding, Finding::NoBridge);
}

TEST_F(DoctorOnBridgeTest, NodeThisUserMayNotOpen) {
    EmulatedFt232r &bridge = plug();
    ASSERT_TRUE(bridge.setNodeMode(0600));
    ASSERT_TRUE(bridge.setNodeOwner(0, 0));
    bridge.refuseOpen(EACCES);
    const Diagnosis d = diagnose();
    EXPECT_EQ(d.finding, Finding::NotAccessible);
    const QString node = QString::fromLatin1(bridge.devNode());
    EXPECT_TRUE(d.sentence.contains(node)) << d.sentence.toStdString();
    EXPECT_TRUE(d.sentence.contains(QStringLiteral("0600"))) << d.sentence.toStdString();
    EXPECT_TRUE(d.sentence.contains(QStringLiteral("root:root"))) << d.sentence.toStdString();
    ASSERT_EQ(facts.bridges.size(), 1u);
    EXPECT_EQ(facts.bridges[0].product, 0x6001u);
    EXPECT_EQ(facts.bridges[0].openError, LIBUSB_ERROR_ACCESS);
    EXPECT_EQ(facts.bridges[0].node.mode, 0600u);
    // The rule-install command unless this machine already has the rule.
    if (facts.installedRule.isEmpty()) {
        EXPECT_TRUE(d.details.contains(RuleInstallCommand()));
    }
}

TEST_F(DoctorOnBridgeTest, BridgeClaimedByAnotherProgram) {
    EmulatedFt232r &bridge = plug();
    bridge.refuseClaim(EBUSY);
    const Diagnosis d = diagnose();
    EXPECT_EQ(d.finding, Finding::Busy) << d.details.toStdString();
    EXPECT_TRUE(d.sentence.contains(QStringLiteral("занят"))) << d.sentence.toStdString();
    ASSERT_EQ(facts.bridges.size(), 1u);
    EXPECT_EQ(facts.bridges[0].claimError, LIBUSB_ERROR_BUSY);
    // The serial driver the doctor took away for the claim is given back.
    EXPECT_TRUE(bridge.kernelDriverBound());
}

TEST_F(DoctorOnBridgeTest, SerialDriverThatWillNotLetGo) {
    EmulatedFt232r &bridge = plug();
    bridge.refuseDetach(EPERM);
    const Diagnosis d = diagnose();
    EXPECT_EQ(d.finding, Finding::DriverNotDetachable) << d.details.toStdString();
    ASSERT_EQ(facts.bridges.size(), 1u);
    EXPECT_TRUE(facts.bridges[0].kernelDriverActive);
    EXPECT_EQ(facts.bridges[0].kernelDriver, QStringLiteral("ftdi_sio"));
    EXPECT_TRUE(d.sentence.contains(QStringLiteral("sudo modprobe -r ftdi_sio"))) << d.sentence.toStdString();
    EXPECT_TRUE(bridge.kernelDriverBound());
}

TEST_F(DoctorOnBridgeTest, WorkingBridgeIsLeftAsItWasFound) {
    EmulatedFt232r &bridge = plug();
    const Diagnosis d = diagnose();
    EXPECT_EQ(d.finding, Finding::Opens) << d.details.toStdString();
    EXPECT_TRUE(bridge.kernelDriverBound());
    EXPECT_FALSE(bridge.interfaceClaimed());
    // And the program opens it afterwards as usual.
    link->setTargetSerial("12345");
    EXPECT_TRUE(link->Open());
    link->Close();
}

TEST_F(DoctorOnBridgeTest, LinkRefusedByTheBridgeIsExplained) {
    EmulatedFt232r &bridge = plug();
    bridge.refuseOpen(EACCES);
    link->setTargetSerial("12345");
    EXPECT_FALSE(link->Open());
    EXPECT_EQ(link->openFailures(), 1u);
    EXPECT_EQ(diagnose().finding, Finding::NotAccessible);
}

TEST_F(DoctorOnBridgeTest, TheBridgeInTroubleAmongSeveral) {
    plug("Quorvatex", "11111");
    EmulatedFt232r &busy = plug("Quorvatex", "22222");
    busy.refuseClaim(EBUSY);
    const Diagnosis d = diagnose();
    EXPECT_EQ(d.finding, Finding::Busy);
    EXPECT_EQ(facts.bridges.size(), 2u);
    EXPECT_TRUE(d.details.contains(QString::fromLatin1(busy.devNode())));
}

// The bridges the doctor looks at are those detection would take for a unit. Another FTDI device
// (a programmer, a console cable) is not opened, its driver not detached, its interface not claimed.
TEST_F(DoctorOnBridgeTest, AnotherFtdiDeviceIsNotTouched) {
    EmulatedFt232r &cable = plug("FT232R USB UART", "A10K3XYZ");
    EmulatedFt232r &unit = plug("Quorvatex", "22222");
    unit.refuseClaim(EBUSY);
    const Diagnosis d = diagnose();
    EXPECT_EQ(d.finding, Finding::Busy);
    ASSERT_EQ(facts.bridges.size(), 1u);
    EXPECT_EQ(facts.bridges[0].node.path, QString::fromLatin1(unit.devNode()));
    EXPECT_TRUE(cable.requests().isEmpty()) << cable.requests().join(' ').toStdString();
    EXPECT_TRUE(cable.kernelDriverBound());

    unit.unplug();
    EXPECT_EQ(diagnose().finding, Finding::NoBridge);
    EXPECT_TRUE(cable.requests().isEmpty()) << cable.requests().join(' ').toStdString();
}

// A program (a terminal, a modem manager) holds the unit bridge's serial port open: the doctor
// names it and takes nothing away from it; the driver stays bound all along.
TEST_F(DoctorOnBridgeTest, ASerialPortAProgramHoldsIsLeftAlone) {
    EmulatedFt232r &bridge = plug();
    // The port leads to a real terminal, as the kernel's would be one.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const QByteArray port = bridge.addSerialPort(::ptsname(terminal));
    ASSERT_FALSE(port.isEmpty());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(port.constData(), O_RDWR | O_NOCTTY);
        const char ok = fd >= 0 ? '1' : '0';
        // Nothing to do if the parent has gone: it reads the byte to know the child holds the node.
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = '0';
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    const Diagnosis d = diagnose();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(terminal);
    ASSERT_EQ(ok, '1') << "the port could not be opened in the test bed";

    EXPECT_EQ(d.finding, Finding::Busy) << d.details.toStdString();
    EXPECT_TRUE(d.sentence.contains(QString::number(holder))) << d.sentence.toStdString();
    ASSERT_EQ(facts.bridges.size(), 1u);
    EXPECT_TRUE(facts.bridges[0].portHeld);
    EXPECT_TRUE(bridge.kernelDriverBound());
    for (const QByteArray &request : bridge.requests())
        EXPECT_FALSE(request.startsWith("detach") || request.startsWith("claim")) << request.toStdString();
}

} // namespace
