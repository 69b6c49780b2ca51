#pragma once

#include "device/doctor.h"

#include <QString>
#include <sys/types.h>
#include <vector>

// The permission doctor on Linux: when the unit's bridge cannot be opened (or is attached but cannot be
// listed), it finds out why and says so in one sentence with the fix. It works from facts only:
// libusb's answers to the same steps libftdi takes when it opens a bridge (open, detach the kernel's
// serial driver, claim the interface), the device node's owner and mode, and the processes that
// have the node open. What the facts do not show is never assumed.

// A process that has a device node open.
struct NodeHolder {
    int pid = 0;
    QString program; // the process's name from /proc/PID/comm
    QString path;    // the node it holds, as that process opened it
};

// The device node of a bridge as stat() sees it.
struct NodeFacts {
    QString path; // /dev/bus/usb/BBB/DDD
    bool exists = false;
    uid_t ownerUid = 0;
    QString owner; // the owner's and group's names, or their numbers when they have none
    gid_t groupGid = 0;
    QString group;
    unsigned mode = 0; // permission bits
};

// One attached FTDI bridge and what libusb answered for it. Error fields hold libusb error codes
// (LIBUSB_ERROR_*); 0 means the step succeeded, or was not reached when an earlier one failed.
struct BridgeFacts {
    int bus = 0;
    int address = 0;
    unsigned vendor = 0x0403;
    unsigned product = 0;
    NodeFacts node;
    int openError = 0;
    bool opened = false;
    // The kernel driver bound to the bridge's interface before the doctor touched it ("ftdi_sio").
    bool kernelDriverActive = false;
    QString kernelDriver;
    int detachError = 0;
    int claimError = 0;
    // Processes that hold the bridge's usbfs node or its serial port (ttyUSBn).
    std::vector<NodeHolder> holders;
    // A program had the bridge's serial port open: the doctor took nothing from it (no detach, no
    // claim), and that program is what keeps the unit's bridge busy.
    bool portHeld = false;
};

struct DoctorFacts {
    int libusbError = 0; // libusb could not start or list the bus
    std::vector<BridgeFacts> bridges;
    // Where the program's udev rule was found on this machine; empty when it is not installed.
    QString installedRule;
    QString user; // the user the program runs as
};

// Facts to words; no system call but libusb's own error texts.
Diagnosis Diagnose(const DoctorFacts &facts);

// The udev rule the package installs, as one line, and the commands that install it by hand.
QString UdevRuleLine();
QString RuleInstallCommand();
// Where the program's rule lives when installed: the package's place and the administrator's.
std::vector<QString> RulePlaces();

// Asks the system: libusb for the FTDI bridges (vendor 0403) that detection would take for a unit
// (their USB product string is a unit's; one that cannot be read is looked at, since that is what
// the doctor is for), stat() for its node, /proc for its holders. Other FTDI devices are not
// touched. Opens and claims each bridge the way libftdi would, releases it, and gives a kernel
// driver it detached back to the bridge, so a working serial port is left as it was found; a
// serial port some program holds open is not taken away from it at all.
DoctorFacts ProbeBridges();

// Owner and mode of a node; exists is false when stat() fails.
NodeFacts StatNode(const QString &path);
// Processes other than this one that have open a file whose device and inode (or, for a device
// node, whose device number) equal those of path. proc is the /proc folder (tests use their own
// processes, so the real one).
std::vector<NodeHolder> FindHolders(const QString &path, const QString &proc = QStringLiteral("/proc"));
