#include "ui/hot_plug_watcher.h"

#include <gtest/gtest.h>

namespace {

TEST(HotPlugWatcher, RealMonitorOrNothing) {
    // The udev monitor needs a netlink socket, which a container may not offer; when it can be set
    // up, its descriptor is watched.
    std::unique_ptr<HotPlugSource> source = makeUdevHotPlugSource();
    if (!source)
        GTEST_SKIP() << "no udev monitor here";
    EXPECT_GE(source->fd(), 0);
    EXPECT_EQ(source->drain(), 0);
    HotPlugWatcher watcher(std::move(source));
    EXPECT_TRUE(watcher.isWatching());
}

} // namespace
