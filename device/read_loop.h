#pragma once

#include "device/clock.h"

#include <cstdint>
#include <functional>
#include <vector>

// Hands over what the bridge has at this moment, at most `room` bytes, into `into`: the count
// (0 when nothing is there yet), or a negative number when the bridge reported an error.
using ChunkSource = std::function<int(std::uint8_t *into, std::uint32_t room)>;

struct ReadResult {
    std::uint32_t received = 0;
    bool failed = false; // the source reported an error; `received` holds what came before it
};

// libftdi's read returns whatever has arrived, but the program relies on a read that returns once n
// bytes are in or the read time-out has passed. This loop gives it that, never writing past n.
ReadResult ReadUntilDeadline(const ChunkSource &source, Clock &clock, std::uint8_t *destination,
                             std::uint32_t n, int timeoutMs);

// libftdi cannot say how many bytes wait in the bridge without reading them, so asking takes
// them into this store, and the next read hands them over first, in order, before it asks the
// bridge for more. A purge of the receive side empties it with the bridge.
class ReadAhead {
public:
    explicit ReadAhead(ChunkSource bridge) : bridge_(std::move(bridge)) {}

    // Takes what the bridge has now; the bytes held, or a negative number on a bridge error.
    int queued();
    // Held bytes first, then the bridge's.
    int take(std::uint8_t *into, std::uint32_t room);
    void clear() { held_.clear(); }

private:
    ChunkSource bridge_;
    std::vector<std::uint8_t> held_;
};
