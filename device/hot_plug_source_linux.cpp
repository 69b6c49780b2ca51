#include "device/hot_plug_source.h"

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

    bool watch(std::function<void()> pending) override {
        notifier_ = std::make_unique<QSocketNotifier>(fd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, std::move(pending));
        return true;
    }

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
    std::unique_ptr<QSocketNotifier> notifier_;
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

std::unique_ptr<HotPlugSource> makeHotPlugSource(const std::function<quintptr()> &) {
    return makeUdevHotPlugSource();
}
