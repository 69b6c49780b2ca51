#pragma once

#include "cli/options.h"

#include <memory>

class Clock;
class D2xx;
class StopSignals;
class UnitFeed;

// What a command that works on units works on: the driver with its units behind it, its clock,
// and for the station where the units come from and the Ctrl+C that stops it. It outlives the
// command's run.
class Bench {
public:
    virtual ~Bench() = default;
    virtual D2xx &driver() = 0;
    virtual Clock &clock() = 0;
    // The station's; none for a bench opened for one unit.
    virtual UnitFeed *feed() = 0;
    StopSignals *stop() const { return stop_; }

protected:
    explicit Bench(StopSignals *stop) : stop_(stop) {}

private:
    StopSignals *stop_;
};

// The real USB bus. With stop, a station's: udev's notices feed it.
std::unique_ptr<Bench> OpenUsbBench(StopSignals *stop);

// The built-in virtual unit, in virtual time (--virtual, --firmware): one configured unit, or with
// stop the station's line of units plugged one after another. Defined in the one file that
// includes the virtual unit; nothing in a build made without it.
std::unique_ptr<Bench> OpenVirtualBench(const Options &options, StopSignals *stop);
