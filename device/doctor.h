#pragma once

#include <QString>
#include <functional>

// What the doctor found when the unit's bridge could not be opened (or is attached but could not be
// listed), in one sentence with the fix. How it finds out is the system's own: doctor_linux.h asks
// libusb and the device node, doctor_windows.cpp FTDI's driver library.

enum class Finding {
    NoBridge,            // no FTDI bridge on the bus
    NotAccessible,       // the node exists but this user may not open it
    Busy,                // another program has claimed the bridge
    DriverNotDetachable, // the kernel's serial driver keeps the interface
    UsbError,            // any other failure of the USB stack, in its own words
    NoDriver,            // FTDI's driver library is not installed, or lacks a call the program makes
    Opens,               // every step succeeded: the trouble has gone
};

struct Diagnosis {
    Finding finding = Finding::Opens;
    QString sentence; // one sentence with the fix, for the status line's red note
    QString details;  // every fact behind it and the commands, for "Подробнее..."
};

// Looks at this system's bridges and says why the unit's does not open.
Diagnosis DiagnoseBridges();

// What the program calls when an operation could not open the link.
using Doctor = std::function<Diagnosis()>;
