/*
 * Keeps one rule and puts each reply of two bytes or more to it. The ready-made rules go through
 * splitBy, so setting one replaces the last and restarts the numbering.
 */
#include "sim/reply_splits.h"

void ReplySplits::splitReply(int reply, int at, std::int64_t pauseMicros) {
    splitBy([reply, at, pauseMicros](int number, const QByteArray &) -> std::optional<ReplySplit> {
        if (number != reply)
            return std::nullopt;
        return ReplySplit{at, pauseMicros};
    });
}

void ReplySplits::splitAtRandom(std::uint32_t seed, std::int64_t maxPauseMicros) {
    random_.seed(seed);
    splitBy([this, maxPauseMicros](int, const QByteArray &bytes) -> std::optional<ReplySplit> {
        // The upper bound is at least 1, because next() turns shorter replies away first.
        std::uniform_int_distribution<int> at(1, static_cast<int>(bytes.size()) - 1);
        std::uniform_int_distribution<std::int64_t> pause(0, maxPauseMicros);
        const int position = at(random_);
        return ReplySplit{position, pause(random_)};
    });
}

void ReplySplits::splitBy(Rule rule) {
    rule_ = std::move(rule);
    seen_ = 0;
}

void ReplySplits::clear() {
    rule_ = nullptr;
    seen_ = 0;
}

std::optional<ReplySplit> ReplySplits::next(const QByteArray &reply) {
    if (!rule_ || reply.isEmpty())
        return std::nullopt;
    // Counted before the size check, so a one-byte reply uses up a number.
    const int number = seen_++;
    if (reply.size() < 2)
        return std::nullopt;
    std::optional<ReplySplit> split = rule_(number, reply);
    // A break at 0 or at the end would leave an empty part.
    if (!split || split->at <= 0 || split->at >= reply.size() || split->pauseMicros < 0)
        return std::nullopt;
    return split;
}
