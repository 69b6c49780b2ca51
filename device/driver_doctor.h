#pragma once

#include "device/d2xx.h"
#include "device/doctor.h"
#include "device/driver_library.h"

#include <QByteArray>
#include <vector>

// The doctor where FTDI's own driver library carries the bridges (Windows): it checks that the
// library loaded with every call the program makes, that the driver lists a bridge that may be a
// unit's, and that the bridge opens. It asks the driver through the same calls the program makes.

// One listed device that detection could take for a unit (its description is a unit's, or could
// not be had).
struct ListedBridge {
    int index = 0;
    bool listed = true; // its description and serial number could be had
    QByteArray description;
    QByteArray serial;
    FT_STATUS openStatus = FT_OK; // opened by serial number (by index when it has none)
};

struct DriverFacts {
    DriverLibrary library;
    FT_STATUS listStatus = FT_OK; // the count query; only asked when the library is usable
    int listed = 0;               // devices the driver lists, units or not
    std::vector<ListedBridge> bridges;
};

// Asks the driver for its devices and opens each one that may be a unit's, closing it again at
// once. Nothing is asked of a library that is not usable.
DriverFacts ProbeDriver(D2xx &driver, const DriverLibrary &library);

// Facts to words.
Diagnosis DiagnoseDriver(const DriverFacts &facts);

// "FT_DEVICE_NOT_OPENED (3)": a driver status as the driver's documentation names it.
QString StatusName(FT_STATUS status);
