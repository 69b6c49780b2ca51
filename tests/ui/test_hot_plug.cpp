#include "ui/hot_plug_watcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Stands in for the udev monitor: each byte written to the pipe is one event, "a" for a device
// added or removed, anything else for an event of no interest.
class PipeSource : public HotPlugSource {
public:
    PipeSource() {
        if (::pipe(fds_) == 0)
            ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~PipeSource() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int fd() const override { return fds_[0]; }
    int drain() override {
        int changes = 0;
        char c;
        while (::read(fds_[0], &c, 1) == 1)
            changes += c == 'a';
        return changes;
    }
    int writer() const { return fds_[1]; }

private:
    int fds_[2] = {-1, -1};
};

void post(int fd, const char *events) {
    ASSERT_EQ(::write(fd, events, strlen(events)), static_cast<ssize_t>(strlen(events)));
}

// Runs the event loop for a while; the settling is measured in Qt timers, not in the clock the
// protocol runs on.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Generous against a loaded machine: the events of one burst come far closer than this.
constexpr int Settle = 200;

TEST(HotPlugWatcher, BurstOfEventsGivesOneSignalAfterItSettles) {
    auto source = std::make_unique<PipeSource>();
    const int writer = source->writer();
    HotPlugWatcher watcher(std::move(source), Settle);
    QSignalSpy changed(&watcher, &HotPlugWatcher::devicesChanged);
    ASSERT_TRUE(watcher.isWatching());

    // One plug-in: several events spaced closer than the settling time.
    for (int i = 0; i < 3; ++i) {
        post(writer, "a");
        spin(Settle / 10);
    }
    EXPECT_EQ(changed.count(), 0) << "no signal while events keep coming";
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));
    spin(Settle * 2);
    EXPECT_EQ(changed.count(), 1);

    // Events of no interest (a bind, a change) start nothing.
    post(writer, "bc");
    spin(Settle * 2);
    EXPECT_EQ(changed.count(), 1);

    // An unplug later is a burst of its own.
    post(writer, "a");
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, 5000));
}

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

TEST(HotPlugWatcher, WithoutSourceWatchesNothing) {
    HotPlugWatcher watcher(nullptr);
    EXPECT_FALSE(watcher.isWatching());
}

struct SchedulerFixture : ::testing::Test {
    int runs = 0;
    bool wantAgain = false;
    int heldDuringRun = 0;
    DetectionScheduler scheduler{[this] {
                                     ++runs;
                                     heldDuringRun += scheduler.isHeld();
                                     return wantAgain;
                                 },
                                 20};
};

TEST_F(SchedulerFixture, NoticeRunsDetectionAtOnceUnderItsOwnHold) {
    scheduler.notice();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(heldDuringRun, 1);
    EXPECT_FALSE(scheduler.isHeld());
}

TEST_F(SchedulerFixture, NoticesDuringAnOperationRunOnceAfterIt) {
    {
        DetectionScheduler::Hold showing(scheduler);
        {
            DetectionScheduler::Hold dialog(scheduler); // holds nest
            scheduler.notice();
            scheduler.notice();
        }
        scheduler.notice();
        spin(10);
        EXPECT_EQ(runs, 0) << "still held by the outer operation";
    }
    EXPECT_EQ(runs, 0) << "not from inside the operation's own return";
    spin(10);
    EXPECT_EQ(runs, 1);
    spin(50);
    EXPECT_EQ(runs, 1);
}

TEST_F(SchedulerFixture, NoticeInsideDetectionIsHeldToo) {
    DetectionScheduler nested{[&] {
                                  ++runs;
                                  if (runs == 1)
                                      nested.notice(); // a nested event loop delivering a notice
                                  return false;
                              },
                              20};
    nested.notice();
    EXPECT_EQ(runs, 1);
    spin(10);
    EXPECT_EQ(runs, 2);
}

TEST_F(SchedulerFixture, UnhandledUnitIsRetriedAFewTimes) {
    wantAgain = true;
    scheduler.notice();
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1 + DetectionScheduler::MaxRetries; }, 5000));
    spin(100);
    EXPECT_EQ(runs, 1 + DetectionScheduler::MaxRetries) << "a few retries, not forever";

    // A fresh notice brings fresh retries; a detection that is content stops them.
    scheduler.notice();
    wantAgain = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1 + DetectionScheduler::MaxRetries + 2; }, 5000));
    spin(100);
    EXPECT_EQ(runs, 1 + DetectionScheduler::MaxRetries + 2);
}

TEST_F(SchedulerFixture, WatcherSignalDrivesScheduler) {
    auto source = std::make_unique<PipeSource>();
    const int writer = source->writer();
    HotPlugWatcher watcher(std::move(source), Settle);
    QObject::connect(&watcher, &HotPlugWatcher::devicesChanged, &scheduler, &DetectionScheduler::notice);

    post(writer, "aaa");
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
    spin(Settle * 2);
    EXPECT_EQ(runs, 1);
}

} // namespace
