#include "device/read_loop.h"

#include <algorithm>

ReadResult ReadUntilDeadline(const ChunkSource &source, Clock &clock, std::uint8_t *destination,
                             std::uint32_t n, int timeoutMs) {
    ReadResult result;
    const std::int64_t deadline = clock.now() + timeoutMs;
    while (result.received < n) {
        const int got = source(destination + result.received, n - result.received);
        if (got < 0) {
            result.failed = true;
            break;
        }
        result.received += std::min<std::uint32_t>(static_cast<std::uint32_t>(got), n - result.received);
        if (result.received >= n || clock.now() >= deadline)
            break;
        if (got == 0)
            clock.sleep(1); // the latency timer hands data over every millisecond
    }
    return result;
}

int ReadAhead::queued() {
    std::uint8_t chunk[512];
    const int got = bridge_(chunk, sizeof chunk);
    if (got < 0)
        return got;
    held_.insert(held_.end(), chunk, chunk + std::min<int>(got, static_cast<int>(sizeof chunk)));
    return static_cast<int>(held_.size());
}

int ReadAhead::take(std::uint8_t *into, std::uint32_t room) {
    if (held_.empty())
        return bridge_(into, room);
    const std::size_t count = std::min<std::size_t>(room, held_.size());
    std::copy_n(held_.begin(), count, into);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int>(count);
}
