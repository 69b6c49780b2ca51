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
};

class RealClock final : public Clock {
public:
    void sleep(int ms) override;
    std::int64_t now() const override;
};

// Time that only moves when told to: sleeping advances it at once.
class VirtualClock final : public Clock {
public:
    void sleep(int ms) override { advance(ms); }
    std::int64_t now() const override { return now_; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_ = 0;
};
