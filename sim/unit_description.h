#pragma once

#include <QByteArray>
#include <QString>

class VirtualD2xx;

// Virtual units described in a file, for a program that cannot be handed a VirtualD2xx of a test's
// own: the stand-in ftd2xx.dll reads the file its environment names (UnitDescriptionVariable), so a
// test sets up the units behind the real executable as it sets up an emulated bridge on Linux.
//
//   {"devices": [{"description": "Quorvatex", "serial": "12345", "firmware": "1.02",
//                 "sample": true, "plugged": true}],
//    "fail": {"FT_OpenEx": 3},
//    "log": "C:/temp/calls.txt"}
//
// devices: attached in this order; every key may be left out (the virtual unit's defaults; "sample"
// loads the sample configuration). fail: a driver call (VirtualD2xx::failCall's names) that always
// fails with that status. log: a file every driver call is appended to as VirtualD2xx lists it.
inline constexpr const char *UnitDescriptionVariable = "LUMIVANE_STANDIN_UNITS";

struct UnitBench {
    QString log; // where the calls go; empty: nowhere
};

// Sets up `driver` as described. The error (in the tester's words) when the description is not
// valid JSON or names something unknown; nothing is attached then.
QString ApplyUnitDescription(const QByteArray &json, VirtualD2xx &driver, UnitBench &bench);
