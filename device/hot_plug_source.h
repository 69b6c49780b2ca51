#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// Where plug / unplug notices come from: the system tells the source, the source tells its watcher
// that something is pending, and the watcher takes it.
class HotPlugSource {
public:
    virtual ~HotPlugSource() = default;
    // Starts the notices: `pending` runs on this thread, from its event loop, whenever drain() has
    // something to take. False when the source cannot deliver any.
    virtual bool watch(std::function<void()> pending) = 0;
    // Takes every pending event and returns how many of them were a USB device added or removed.
    virtual int drain() = 0;
    // For a caller that waits in poll() instead of an event loop: a descriptor that becomes
    // readable when something is pending; -1 where the system has none to give.
    virtual int fd() const { return -1; }
};

// The notices for the program's window. On Linux they come from udev and the window plays no
// part; on Windows the system sends them to the window, whose native handle (QWidget::winId())
// `window` gives when asked. Nothing when they cannot be had: the program then still detects at
// start and on the read button.
std::unique_ptr<HotPlugSource> makeHotPlugSource(const std::function<quintptr()> &window);

// The system's device manager (udev) as a source of USB device additions and removals, for a
// caller with or without a window. Nothing when the monitor cannot be set up (no udev, no netlink
// socket in a container), and nothing on Windows, which tells only windows. A device announced
// ("add") again without a "remove" in between counts once.
std::unique_ptr<HotPlugSource> makeUdevHotPlugSource();
