#pragma once

#include <memory>

class HotPlugSource;

// Ctrl+C (and SIGTERM, SIGHUP, SIGPIPE) for the station, as a descriptor instead of a handler. The signals
// are blocked for the whole process, so no exchange with a unit is ever cut off half-way by one; the station
// looks at them between units and between the steps of a unit that may still be stopped. Made before any
// thread starts, so that every thread inherits the block. On Windows the console's Ctrl+C,
// Ctrl+Break and its window closing stop it the same way; there is no descriptor there (fd() is -1).
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Readable while a stop signal is pending; -1 when none could be made (then nothing stops the
    // station but its count, or the signal's default action).
    int fd() const { return fd_; }
    // Whether a stop was asked for, now or before; takes pending signals without waiting.
    bool requested();
    // Whether the stop came from standard output's reader going away: what was meant for it then
    // goes to standard error.
    bool outputGone() const { return outputGone_; }

private:
    int fd_ = -1;
    bool requested_ = false;
    bool outputGone_ = false;
    bool blocked_ = false;
};

// Where the station's units come from: it waits here when it has nothing to do.
class UnitFeed {
public:
    virtual ~UnitFeed() = default;
    // Returns when the set of attached units may have changed, after ms at most, or at once when
    // a stop was asked for.
    virtual void wait(int ms) = 0;
    // How long to wait when nothing is pending: long when the system announces devices, a poll of
    // the bus every second when it cannot.
    virtual int idleMs() const = 0;
};

// The real bus: udev's notices, settled as the window settles them (a plug-in is a burst of
// events, and the device cannot be opened at its first one).
class UsbFeed final : public UnitFeed {
public:
    explicit UsbFeed(StopSignals &stop);
    ~UsbFeed() override;
    void wait(int ms) override;
    int idleMs() const override;

private:
    StopSignals &stop_;
    std::unique_ptr<HotPlugSource> source_;
};

// Waits up to ms for fd to become readable or a stop signal; true when fd is readable.
bool WaitReadable(int fd, StopSignals &stop, int ms);
