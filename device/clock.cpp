/*
 * Pauses block the calling thread, and both time readings come from the monotonic steady clock, so
 * setting the system time cannot shift a deadline.
 */
#include "device/clock.h"

#include <chrono>
#include <thread>

void RealClock::sleep(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t RealClock::now() const {
    using namespace std::chrono;
    // Drops the fraction: 1999 µs reads as 1 ms.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t RealClock::nowMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleepMicros(std::int64_t us) {
    // A zero or negative wait returns at once.
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}
