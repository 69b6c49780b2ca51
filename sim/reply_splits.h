#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

// Where a unit's reply breaks in two on its way to the host: the bytes before `at` come as they
// would, the rest `pauseMicros` later. A bridge hands bytes over in 64-byte packets and whenever its
// latency timer runs out, and a unit may stop sending for a moment, so a boundary can fall
// anywhere in a reply; a reader that judges a reply whole too soon shows only with such a split.
struct ReplySplit {
    int at = 0;
    std::int64_t pauseMicros = 0;
};

// Decides, reply by reply, whether and where each one breaks. Replies are counted from the moment a
// rule is set, in the order the unit sends them; a reply of fewer than two bytes never breaks.
class ReplySplits {
public:
    // The reply with this number (0: the next one) breaks at `at` (1 .. its size - 1) after a pause.
    void splitReply(int reply, int at, std::int64_t pauseMicros);
    // Every reply breaks at a random byte after a random pause of up to maxPauseMicros; the same
    // seed gives the same splits.
    void splitAtRandom(std::uint32_t seed, std::int64_t maxPauseMicros);
    // Any rule of one's own: the reply's number and bytes in, a split or none out.
    using Rule = std::function<std::optional<ReplySplit>(int reply, const QByteArray &bytes)>;
    void splitBy(Rule rule);
    // Replies come whole again.
    void clear();

    // Called by the bridge with every reply the unit sends; nothing when it comes whole.
    std::optional<ReplySplit> next(const QByteArray &reply);
    // Replies seen since the rule was set.
    int repliesSeen() const { return seen_; }

private:
    Rule rule_;
    std::mt19937 random_;
    int seen_ = 0;
};
