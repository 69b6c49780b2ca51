#pragma once

#include "cli/options.h"

class D2xx;
class Clock;
class StopSignals;
class UnitFeed;

// Runs one parsed command against the driver and returns the exit code. The virtual unit, when
// asked for, is already behind the driver. The station needs where its units come from and the
// Ctrl+C that stops it.
int RunCommand(const Options &options, D2xx &driver, Clock &clock, UnitFeed *feed = nullptr,
               StopSignals *stop = nullptr);

// The permission doctor on the real USB bus: why the bridge cannot be opened, and the fix.
int RunDoctor(const Options &options);
