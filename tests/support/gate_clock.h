#pragma once

#include "device/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <atomic>
#include <functional>

// Virtual time, with a gate a test can close on the worker thread: the operation stops at a pause
// of its choosing (a retry pause, a read that times out) until the test lets it go on, so the test
// sees the window in the middle of an operation without any race.
class GateClock final : public Clock {
public:
    explicit GateClock(VirtualClock &time) : time_(time) {}

    void sleep(int ms) override {
        if ((pauseAt_ > 0 && ++sleeps_ == pauseAt_) || (closeWhen_ && closeWhen_())) {
            closeWhen_ = nullptr;
            paused_.release();
            resume_.acquire();
        }
        time_.sleep(ms);
    }
    std::int64_t now() const override { return time_.now(); }

    // The operation stops at its n-th pause from now on (n >= 1).
    void closeAtPause(int n) {
        sleeps_ = 0;
        pauseAt_ = n;
    }
    // The operation stops at its first pause at which `condition` holds; the condition is asked on
    // the worker thread, between two of the operation's own steps on the unit.
    void closeWhen(std::function<bool()> condition) { closeWhen_ = std::move(condition); }
    // Runs the caller's event loop until the operation stands at the gate; false after 10 s.
    bool waitAtGate() {
        QDeadlineTimer deadline(10000);
        while (!paused_.tryAcquire(1, 5)) {
            QCoreApplication::processEvents();
            if (deadline.hasExpired())
                return false;
        }
        // What the worker posted before it stopped is shown, as the event loop would show it.
        QCoreApplication::processEvents();
        return true;
    }
    void open() {
        pauseAt_ = 0;
        closeWhen_ = nullptr;
        resume_.release();
    }

private:
    VirtualClock &time_;
    std::atomic<int> sleeps_{0};
    std::atomic<int> pauseAt_{0};
    std::function<bool()> closeWhen_;
    QSemaphore paused_;
    QSemaphore resume_;
};
