#include "ui/hot_plug_watcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Stands in for the system's notices: each character posted is one event, "a" for a device added
// or removed, anything else for an event of no interest. It tells its watcher from the event loop,
// as udev's descriptor and the window's messages do.
class ScriptedSource : public HotPlugSource {
public:
    bool watch(std::function<void()> pending) override {
        pending_ = std::move(pending);
        return true;
    }
    int drain() override {
        const int changes = static_cast<int>(queued_.count('a'));
        queued_.clear();
        return changes;
    }
    void post(const char *events) {
        queued_ += events;
        QTimer::singleShot(0, [this] { pending_(); });
    }

private:
    std::function<void()> pending_;
    QByteArray queued_;
};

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
    auto source = std::make_unique<ScriptedSource>();
    ScriptedSource &system = *source;
    HotPlugWatcher watcher(std::move(source), Settle);
    QSignalSpy changed(&watcher, &HotPlugWatcher::devicesChanged);
    ASSERT_TRUE(watcher.isWatching());

    // One plug-in: several events spaced closer than the settling time.
    for (int i = 0; i < 3; ++i) {
        system.post("a");
        spin(Settle / 10);
    }
    EXPECT_EQ(changed.count(), 0) << "no signal while events keep coming";
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 5000));
    spin(Settle * 2);
    EXPECT_EQ(changed.count(), 1);

    // Events of no interest (a bind, a change) start nothing.
    system.post("bc");
    spin(Settle * 2);
    EXPECT_EQ(changed.count(), 1);

    // An unplug later is a burst of its own.
    system.post("a");
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, 5000));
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
    auto source = std::make_unique<ScriptedSource>();
    ScriptedSource &system = *source;
    HotPlugWatcher watcher(std::move(source), Settle);
    QObject::connect(&watcher, &HotPlugWatcher::devicesChanged, &scheduler, &DetectionScheduler::notice);

    system.post("aaa");
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
    spin(Settle * 2);
    EXPECT_EQ(runs, 1);
}

} // namespace
