#pragma once

#include <cstdint>

// Every pause and every read time-out of the program goes through a Clock, so tests run the
// protocol's waits in virtual time and can assert how long an operation took.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep(int ms) = 0;
    // Milliseconds since an arbitrary start.
    virtual std::int64_t now() const = 0;

    // The same time in microseconds, for whoever models bytes on the wire (10 µs each at
    // 1,000,000 baud). Clocks that only know milliseconds count whole ones.
    virtual std::int64_t nowMicros() const { return now() * 1000; }
    // Sleeps at least `us` microseconds (whole milliseconds on a clock that only knows those).
    virtual void sleepMicros(std::int64_t us) {
        if (us > 0)
            sleep(static_cast<int>((us + 999) / 1000));
    }
};

class RealClock final : public Clock {
public:
    void sleep(int ms) override;
    std::int64_t now() const override;
    std::int64_t nowMicros() const override;
    void sleepMicros(std::int64_t us) override;
};

// Time that only moves when told to: sleeping advances it at once. It counts microseconds, so a
// model of the wire can run on it too; now() shows whole milliseconds.
class VirtualClock final : public Clock {
public:
    void sleep(int ms) override { advance(ms); }
    std::int64_t now() const override { return micros_ / 1000; }
    std::int64_t nowMicros() const override { return micros_; }
    void sleepMicros(std::int64_t us) override {
        if (us > 0)
            micros_ += us;
    }
    void advance(std::int64_t ms) { micros_ += ms * 1000; }

private:
    std::int64_t micros_ = 0;
};
