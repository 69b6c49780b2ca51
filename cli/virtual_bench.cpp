// --virtual: the built-in virtual unit behind the commands. The one file of the command line that
// includes the virtual unit, so that a build without it leaves this file out (LUMIVANE_CLI_VIRTUAL).
#include "cli/station_feed.h"
#include "cli/unit_bench.h"
#include "device/clock.h"
#include "sim/sample_unit.h"
#include "sim/virtual_d2xx.h"

#include <QByteArray>
#include <optional>

namespace {

// What the virtual unit's debug log holds, so that dump-log has something to copy.
const QByteArray kVirtualLog = "00:00:01 boot WIFI\r\n"
                               "00:00:02 gps fix 3D\r\n"
                               "00:05:00 server 203.0.113.25:2224 connected\r\n";

// A line of virtual units through one virtual bridge: each wait unplugs the unit on the bench and
// plugs the next one off the line (the next number, a fresh configuration) after a gap, in virtual
// time when the run has a count of units (it then runs to its end at once), in real time when it
// goes on until Ctrl+C.
class VirtualLine final : public UnitFeed {
public:
    struct Faults {
        int noReply = 0;   // the n-th unit plugged (from 1) answers nothing
        int unplugs = 0;   // the n-th unit drops off the bus at the first setting of its write
        int wrongEcho = 0; // the n-th unit garbles its echo of the WiFi key (text commands)
    };
    static constexpr int GapMs = 1000;

    VirtualLine(VirtualD2xx &driver, VirtualClock &clock, StopSignals &stop, bool realTime,
                QByteArray firmware, Faults faults);
    void wait(int ms) override;
    int idleMs() const override { return GapMs; }

private:
    VirtualD2xx &driver_;
    VirtualClock &clock_;
    StopSignals &stop_;
    bool realTime_;
    QByteArray firmware_;
    Faults faults_;
    int plugged_ = 0;
};

VirtualLine::VirtualLine(VirtualD2xx &driver, VirtualClock &clock, StopSignals &stop, bool realTime,
                         QByteArray firmware, Faults faults)
    : driver_(driver), clock_(clock), stop_(stop), realTime_(realTime), firmware_(std::move(firmware)),
      faults_(faults) {}

void VirtualLine::wait(int) {
    if (realTime_)
        WaitReadable(-1, stop_, GapMs);
    else
        clock_.sleep(GapMs);
    if (stop_.requested())
        return;
    PlugNextSampleUnit(driver_);
    ++plugged_;
    VirtualUnit &unit = driver_.unit(0);
    unit.firmwareVersion = firmware_;
    if (plugged_ == faults_.noReply)
        unit.setFault("*", Fault::NoReply);
    if (plugged_ == faults_.wrongEcho)
        unit.setFault("WKEY", Fault::WrongEcho);
    if (plugged_ == faults_.unplugs) {
        // The first setting the write sends: a framed record on 1.02, a text command before.
        if (firmware_ >= "1.02")
            unit.setFrameFault(128, Fault::Unplugged);
        else
            unit.setFault("DHCP", Fault::Unplugged);
    }
}

// Virtual time: the unit's time-outs cost nothing, so a trial run is instant.
class VirtualBench final : public Bench {
public:
    VirtualBench(const Options &options, StopSignals *stop) : Bench(stop), driver_(clock_) {
        if (stop) {
            // The line starts one number below the units of the other commands: the first unit it
            // plugs is 90042, or --first-unit.
            driver_.addDevice("Quorvatex",
                              QByteArray::number(options.firstUnit ? options.firstUnit - 1 : 90041));
            driver_.setPlugged(0, false);
            line_.emplace(driver_, clock_, *stop, options.count == 0, options.firmware.toLatin1(),
                          VirtualLine::Faults{options.failUnit, options.unplugUnit, options.wrongEchoUnit});
            return;
        }
        VirtualUnit &unit = driver_.addDevice("Quorvatex", "90042");
        LoadSampleConfiguration(unit);
        unit.firmwareVersion = options.firmware.toLatin1();
        unit.debugLog = kVirtualLog;
    }
    D2xx &driver() override { return driver_; }
    Clock &clock() override { return clock_; }
    UnitFeed *feed() override { return line_ ? &*line_ : nullptr; }

private:
    VirtualClock clock_;
    VirtualD2xx driver_;
    std::optional<VirtualLine> line_;
};

} // namespace

std::unique_ptr<Bench> OpenVirtualBench(const Options &options, StopSignals *stop) {
    return std::make_unique<VirtualBench>(options, stop);
}
