// The operation runner's worker thread comes and goes with its runner, and the unit's replies are
// matched with regular expressions there, as they were on the window's thread before. A thread
// ending after such matches must leave the program standing (Qt's per-thread regular expression
// state once took a MinGW build down right there), and every read must give what the first gave,
// however many come in a row: on one runner (one thread for all), and on a runner of its own each
// (a thread ending after each).
#include "config/operation_runner.h"
#include "config/read_settings.h"
#include "sim/sample_unit.h"
#include "tests/support/unit_rig.h"
#include "tests/support/worker_runs.h"

#include <memory>

namespace {

constexpr int kReads = 200;

class WorkerLifetime : public UnitFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ensureCoreApplication();
        LoadSampleConfiguration(unit);
    }

    // One read through the runner; what it reported, and what it sent, compared with the first.
    void readOn(OperationRunner &runner, int index) {
        record.setText(Field::edPassword, QString());
        unit.clearLog();
        ReadOutcome outcome = ReadOutcome::Failed;
        runAndWait(runner,
                   [&](OperationRunner::Context &context) { outcome = ReadSettings(context.session()); });
        ASSERT_EQ(outcome, ReadOutcome::Read) << "read " << index;
        ASSERT_EQ(record.text(Field::edPassword), SampleUnit::Password) << "read " << index;
        ASSERT_FALSE(linkOpen()) << "read " << index;
        if (index == 0) {
            firstRequests = unit.requests();
            firstStatus = status.text();
        }
        ASSERT_EQ(unit.requests(), firstRequests) << "read " << index;
        ASSERT_EQ(status.text(), firstStatus) << "read " << index;
        ASSERT_TRUE(unit.unexpected().isEmpty()) << "read " << index;
    }

    QList<QByteArray> firstRequests;
    QString firstStatus;
};

TEST_P(WorkerLifetime, TwoHundredReadsInARow) {
    // A read on this thread first, as the window's own thread would have matched replies before.
    ASSERT_EQ(ReadSettings(session), ReadOutcome::Read);
    const bool runnerEach = GetParam();
    std::unique_ptr<OperationRunner> shared;
    if (!runnerEach)
        shared = std::make_unique<OperationRunner>(record, link, status, prompts);
    for (int i = 0; i < kReads; ++i) {
        if (runnerEach) {
            OperationRunner own(record, link, status, prompts);
            readOn(own, i);
        } else {
            readOn(*shared, i);
        }
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Runners, WorkerLifetime, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "RunnerEach" : "OneRunner";
                         });

} // namespace
