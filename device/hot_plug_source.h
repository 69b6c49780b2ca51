#pragma once

#include <memory>

// Where plug / unplug notices come from: a descriptor that becomes readable when something
// happened, and a way to take what is pending from it.
class HotPlugSource {
public:
    virtual ~HotPlugSource() = default;
    virtual int fd() const = 0;
    // Takes every pending event and returns how many of them were a USB device added or removed.
    virtual int drain() = 0;
};

// The system's device manager (udev) as a source of USB device additions and removals. Nothing
// when the monitor cannot be set up (no udev, no netlink socket in a container): the program then
// still detects at start and on the read button. A device announced ("add") again without a
// "remove" in between counts once.
std::unique_ptr<HotPlugSource> makeUdevHotPlugSource();
