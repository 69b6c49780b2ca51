// Reply breaks anywhere: every reply of a read, a write, a debug-log copy and a clear, broken in two
// at each of its bytes with a pause before its rest, on every firmware, with values that hold what
// could end a reply early. The pauses run from the bridge's own packet gaps (1 ms) to just short of
// the read time-out (490 ms): a unit may stop anywhere in that range, and whatever it does, the
// program's way must leave exactly what the prescribed way leaves.

#include "sim/virtual_d2xx.h"
#include "tests/support/split_sweep.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

class SplitSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SplitSweep, EveryBreakOfEveryReplyEndsAsPrescribed) {
    const SweepCase &c = GetParam();
    QTemporaryDir dir;
    VirtualClock clock;
    VirtualD2xx driver(clock);
    VirtualUnit &unit = driver.addDevice("Quorvatex", "12345");
    SweepRig rig{driver, unit, clock, driver.splits(), "12345", dir.filePath("log.bin")};

    QElapsedTimer wall;
    wall.start();
    const SweepFigures figures = SweepEveryBreak(c, rig, {1, 5, 20, 25, 100, 300, 490});
    RecordProperty("replies", figures.replies);
    RecordProperty("runs", figures.runs);
    RecordProperty("wall_ms", static_cast<int>(wall.elapsed()));
    EXPECT_GE(figures.runs, 7 * figures.replies) << "every reply broken at least once";
}

std::vector<SweepCase> cases() {
    std::vector<SweepCase> all;
    const struct {
        const char *name;
        SweepOperation operation;
    } operations[] = {{"Read", SweepOperation::Read},
                      {"Write", SweepOperation::Write},
                      {"Dump", SweepOperation::Dump},
                      {"Clear", SweepOperation::Clear}};
    static std::vector<std::string> names; // the cases keep pointers to their names
    names.reserve(32);
    for (const char *firmware : {"0.99", "1.01", "1.02"}) {
        for (const auto &op : operations) {
            for (const bool longest : {false, true}) {
                // Longest values matter where texts travel: the read and the write.
                if (longest &&
                    (op.operation == SweepOperation::Dump || op.operation == SweepOperation::Clear))
                    continue;
                names.push_back(std::string(op.name) + "_" + std::string(firmware).replace(1, 1, "") +
                                (longest ? "_Longest" : ""));
                all.push_back({names.back().c_str(), op.operation, firmware, longest});
            }
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Operations, SplitSweep, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<SweepCase> &info) { return info.param.name; });

} // namespace
