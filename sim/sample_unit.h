#pragma once

#include <QByteArray>

class VirtualD2xx;
class VirtualUnit;

// A unit as it leaves a depot: recording and sending periods, a server address and password, a
// network with a 128-bit key and fixed addresses, two inputs in use, one counting, and three
// control points around Moscow, St Petersburg and Kazan. The unit keeps one configuration for
// both protocols, so whichever its firmware speaks, a read shows the same values and a write of
// them is accepted.
void LoadSampleConfiguration(VirtualUnit &unit);

// The next unit off the line, in the same bridge: the device is unplugged, takes the next unit
// number as its USB serial number and a fresh sample configuration, and is plugged in again, so a
// batch of units can be tried with one virtual bridge. Returns the new unit number.
int PlugNextSampleUnit(VirtualD2xx &driver, int device = 0);

// What the sample configuration holds, for whoever checks a read of it.
namespace SampleUnit {
inline constexpr const char *Password = "fH3k9Lq2";
inline constexpr const char *NetworkName = "depot-wifi";
inline constexpr const char *NetworkKey = "QvxDepot2024A";
inline constexpr const char *ServerAddress = "203.0.113.25";
inline constexpr const char *ServerPort = "2224";
inline constexpr const char *DeviceAddress = "192.168.1.50";
inline constexpr const char *Netmask = "255.255.255.0";
inline constexpr const char *Gateway = "192.168.1.1";

// One control point: degrees, minutes and the five-digit fraction of a minute, north and east.
struct Point {
    int latDegrees, latMinutes, latFraction;
    int lonDegrees, lonMinutes, lonFraction;
    int radius;    // metres
    int onMinutes; // while sending on entry
    bool sendsOnEntry;
};
inline constexpr Point Points[3] = {
    {55, 45, 12345, 37, 37, 0, 100, 5, true},
    {59, 56, 30000, 30, 18, 60000, 200, 1, false},
    {55, 47, 48000, 49, 6, 52000, 150, 1, false},
};
} // namespace SampleUnit
