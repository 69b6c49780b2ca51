#include "cli/station_feed.h"

#include "device/hot_plug_source.h"

#include <QElapsedTimer>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // A dropped ssh session, and a reader of standard output that went away (| head -1): both end
    // the station between units as Ctrl+C does, with the report and the database whole.
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGPIPE);
    return set;
}

// The time the window's hot-plug watcher lets a burst of notices settle.
constexpr int SettleMs = 500;

} // namespace

StopSignals::StopSignals() {
    const sigset_t set = stopSet();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    blocked_ = true;
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        // Without the descriptor a blocked Ctrl+C would be lost: leave the signals as they were.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        blocked_ = false;
    }
}

StopSignals::~StopSignals() {
    if (fd_ >= 0)
        ::close(fd_);
    // A stop that came after the last look must not turn into a kill once the block is lifted.
    if (blocked_) {
        const sigset_t set = stopSet();
        timespec none{0, 0};
        while (sigtimedwait(&set, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

bool StopSignals::requested() {
    if (fd_ < 0)
        return requested_;
    signalfd_siginfo info;
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        requested_ = true;
        if (info.ssi_signo == SIGPIPE)
            outputGone_ = true;
    }
    return requested_;
}

bool WaitReadable(int fd, StopSignals &stop, int ms) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (stop.requested())
            return false;
        const int left = ms - static_cast<int>(timer.elapsed());
        if (left <= 0)
            return false;
        pollfd watched[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
        const int ready = ::poll(watched, 2, left);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && fd >= 0 && (watched[0].revents & POLLIN))
            return true;
    }
}

UsbFeed::UsbFeed(StopSignals &stop) : stop_(stop), source_(makeUdevHotPlugSource()) {}

UsbFeed::~UsbFeed() = default;

int UsbFeed::idleMs() const {
    // With udev the bus is still listed now and then, in case a notice was missed.
    return source_ ? 5000 : 1000;
}

void UsbFeed::wait(int ms) {
    const int fd = source_ ? source_->fd() : -1;
    if (!WaitReadable(fd, stop_, ms) || source_->drain() == 0)
        return;
    // One plug-in is a burst of notices: the bus is listed once none came for the settling time.
    while (WaitReadable(fd, stop_, SettleMs))
        source_->drain();
}
