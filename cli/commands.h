#pragma once

#include "cli/options.h"

class D2xx;
class Clock;

// Runs one parsed command against the driver and returns the exit code. The virtual unit, when
// asked for, is already behind the driver.
int RunCommand(const Options &options, D2xx &driver, Clock &clock);

// The permission doctor on the real USB bus: why the bridge cannot be opened, and the fix.
int RunDoctor(const Options &options);
