// The sweep of reply breaks once more through libftdi1 on an emulated FT232R, where the break is a
// real USB packet boundary: the bytes behind it reach the bridge only after the pause, in a bulk
// transfer of their own. Every break of every reply, after a pause of 5 ms, of the operations
// whose replies the program may judge whole before the size it asks for (the text read's
// key-value replies, the frames, the debug log's chunks and its clear, which the framed write
// sends too). The pauses of 1 and 20 ms, firmware 0.99, the text write (echoes, read at their
// exact size) and the longest values run on the virtual backend (tests/e2e): every run here moves
// its bytes through libusb and umockdev, some 30 ms of real time for a read.

#include "tests/support/split_sweep.h"
#include "tests/usb/usb_fixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

class SplitSweepOnBridge : public UsbTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SplitSweepOnBridge, EveryBreakOfEveryReplyEndsAsPrescribed) {
    const SweepCase &c = GetParam();
    QTemporaryDir dir;
    EmulatedFt232r &bridge = plug("Quorvatex", "12345");
    bridge.setClock(&clock);
    SweepRig rig{*driver, bridge.unit(), clock, bridge.splits(), "12345", dir.filePath("log.bin")};

    QElapsedTimer wall;
    wall.start();
    const SweepFigures figures = SweepEveryBreak(c, rig, {5});
    RecordProperty("replies", figures.replies);
    RecordProperty("runs", figures.runs);
    RecordProperty("wall_ms", static_cast<int>(wall.elapsed()));
    EXPECT_GE(figures.runs, figures.replies) << "every reply broken at least once";
    EXPECT_FALSE(bridge.interfaceClaimed());
}

INSTANTIATE_TEST_SUITE_P(Operations, SplitSweepOnBridge,
                         ::testing::Values(SweepCase{"Read_101", SweepOperation::Read, "1.01"},
                                           SweepCase{"Read_102", SweepOperation::Read, "1.02"},
                                           SweepCase{"Write_102", SweepOperation::Write, "1.02"},
                                           SweepCase{"Dump_101", SweepOperation::Dump, "1.01"},
                                           SweepCase{"Clear_101", SweepOperation::Clear, "1.01"}),
                         [](const ::testing::TestParamInfo<SweepCase> &info) { return info.param.name; });

} // namespace
