#include "ui/hot_plug_watcher.h"

#include <QSocketNotifier>
#include <cstring>
#include <libudev.h>
#include <set>
#include <string>

namespace {

class UdevHotPlugSource final : public HotPlugSource {
public:
    UdevHotPlugSource(udev *context, udev_monitor *monitor) : udev_(context), monitor_(monitor) {}
    ~UdevHotPlugSource() override {
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }
    UdevHotPlugSource(const UdevHotPlugSource &) = delete;
    UdevHotPlugSource &operator=(const UdevHotPlugSource &) = delete;

    int fd() const override { return udev_monitor_get_fd(monitor_); }

    int drain() override {
        int changes = 0;
        // The monitor's socket does not block: this ends when nothing is pending.
        while (udev_device *device = udev_monitor_receive_device(monitor_)) {
            const char *action = udev_device_get_action(device);
            const char *path = udev_device_get_syspath(device);
            const std::string syspath = path ? path : "";
            if (action && std::strcmp(action, "add") == 0) {
                // The kernel may announce a device again before it is fully set up (and
                // "udevadm trigger" repeats every "add"): one device added is one change.
                if (added_.insert(syspath).second)
                    ++changes;
            } else if (action && std::strcmp(action, "remove") == 0) {
                added_.erase(syspath);
                ++changes;
            }
            udev_device_unref(device);
        }
        return changes;
    }

private:
    udev *udev_;
    udev_monitor *monitor_;
    // Devices announced since the watch began and not removed since.
    std::set<std::string> added_;
};

} // namespace

std::unique_ptr<HotPlugSource> makeUdevHotPlugSource() {
    udev *context = udev_new();
    if (!context)
        return nullptr;
    udev_monitor *monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor) {
        udev_unref(context);
        return nullptr;
    }
    // Whole USB devices only: a bridge's interfaces would add events of their own to every plug-in.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
        udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevHotPlugSource>(context, monitor);
}

HotPlugWatcher::HotPlugWatcher(std::unique_ptr<HotPlugSource> source, int settleMs, QObject *parent)
    : QObject(parent), source_(std::move(source)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &HotPlugWatcher::devicesChanged);
    if (source_ && source_->fd() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(source_->fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &HotPlugWatcher::onActivated);
    }
}

HotPlugWatcher::~HotPlugWatcher() = default;

void HotPlugWatcher::onActivated() {
    if (source_->drain() > 0)
        settle_.start(); // restarts: the signal waits for the last event of the burst
}

DetectionScheduler::DetectionScheduler(std::function<std::optional<bool>()> detect, int retryMs,
                                       QObject *parent)
    : QObject(parent), detect_(std::move(detect)) {
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs);
    connect(&retry_, &QTimer::timeout, this, &DetectionScheduler::retry);
}

void DetectionScheduler::notice() {
    // A fresh notice from the system gives a unit that is still not ready a fresh set of retries.
    retries_ = 0;
    retry();
}

void DetectionScheduler::retry() {
    if (isHeld()) {
        pending_ = true;
        return;
    }
    run();
}

void DetectionScheduler::release() {
    if (--holds_ > 0 || !pending_)
        return;
    // Not from inside the operation's last moments: the held notice runs from the event loop once
    // the handler that held it has returned.
    QTimer::singleShot(0, this, [this] {
        if (pending_ && !isHeld())
            run();
    });
}

void DetectionScheduler::run() {
    pending_ = false;
    retry_.stop();
    std::optional<bool> again;
    {
        // Detection's own read must not start a second detection from a nested event loop.
        Hold hold(*this);
        again = detect_();
    }
    if (again)
        ended(*again);
}

void DetectionScheduler::ended(bool again) {
    if (!again) {
        retries_ = 0;
    } else if (retries_ < MaxRetries) {
        ++retries_;
        retry_.start();
    }
}
