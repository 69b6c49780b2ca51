#pragma once

#include "device/clock.h"
#include "device/d2xx.h"

#include <memory>

// The driver of real FTDI bridges on this system: libftdi1 on Linux, FTDI's own ftd2xx.dll on
// Windows. The clock paces the reads of a backend that has to wait for replies itself.
std::unique_ptr<D2xx> MakeUsbD2xx(Clock &clock);
