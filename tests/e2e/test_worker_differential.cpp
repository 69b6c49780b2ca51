// One scripted sequence of operations run twice, directly and through the worker thread, against
// two identical virtual units: both must leave the same record, files, status texts, prompts,
// requests and virtual time.
#include "config/operation_runner.h"
#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "record/conversion_error.h"
#include "registry/device_database.h"
#include "sim/sample_unit.h"
#include "tests/support/file_bytes.h"
#include "tests/support/unit_rig.h"
#include "tests/support/worker_runs.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One side of the comparison: a unit, the record and database around it, and what it shows.
struct Side : UnitRig {
    // Members come to life after the UnitRig base, so the record, status and prompts that the
    // database refers to already exist. Each Side has its own unit, record, clock and directory,
    // so nothing one run does can reach the other.
    explicit Side(const QByteArray &firmware) {
        LoadSampleConfiguration(unit);
        useFirmware(firmware);
        record.setFirmwareVersion(0, 0); // learnt by the first read
        makeWritable(record);
        // The lambda keeps the address of this Side, so a Side must stay where it was built. Every
        // change is kept, not only the last one, which lets the comparison see an extra, missing
        // or reordered status.
        QObject::connect(&status, &CommandInfo::changed, [this] { shown.push_back(status.state()); });
        // The answers lie in this side's own temporary directory under the same names on both
        // sides, so the files can be compared by name afterwards.
        prompts.saveAnswers = {dir.filePath("fleet.qvx"), dir.filePath("dump.bin"), dir.filePath("full.bin")};
    }
    QTemporaryDir dir;
    DeviceDatabase database{record, status, prompts};
    std::vector<CommandInfo::State> shown;
    // Each dump step builds a fresh ServiceCommands, so the dialog's state is kept here between
    // steps.
    Prompts::FileDialog saveLog = ServiceCommands(session).dlgSaveLog;
    std::vector<std::string> thrown;
};

// One step of a sequence, given the session it runs in and the database callback as its runner
// provides it.
using Step = std::function<void(Side &, Session &, const RecordUnitCallback &)>;

const Step Read = [](Side &, Session &s, const RecordUnitCallback &) { ReadSettings(s); };
const Step Write = [](Side &, Session &s, const RecordUnitCallback &record) { WriteSettings(s, record); };
const Step Dump = [](Side &side, Session &s, const RecordUnitCallback &) {
    ServiceCommands commands(s);
    commands.dlgSaveLog = side.saveLog;
    commands.ReadDebugLog(false);
    side.saveLog = commands.dlgSaveLog;
};
const Step FullDump = [](Side &side, Session &s, const RecordUnitCallback &) {
    ServiceCommands commands(s);
    commands.dlgSaveLog = side.saveLog;
    commands.ReadDebugLog(true);
    side.saveLog = commands.dlgSaveLog;
};
const Step Clear = [](Side &, Session &s, const RecordUnitCallback &) { ServiceCommands(s).ClearDebugLog(); };

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
// The arrange function runs once for each side and must do the same to both.
struct Scenario {
    const char *name;
    QByteArray firmware;
    std::function<void(VirtualUnit &, ConfigRecord &)> arrange;
    std::vector<Step> steps;
};

// GoogleTest finds this by overload and prints the name instead of the raw bytes of the struct.
void PrintTo(const Scenario &scenario, std::ostream *os) {
    *os << scenario.name;
}

// Runs every step on the side, directly or through a runner, noting what each throws.
void play(Side &side, const Scenario &scenario, bool throughWorker) {
    scenario.arrange(side.unit, side.record);
    // One runner serves all steps of the sequence, so whatever it carries from one operation to
    // the next is tested too. It is gone when play returns, before anything is compared.
    OperationRunner runner(side.record, side.link, side.status, side.prompts);
    for (const Step &step : scenario.steps) {
        try {
            if (throughWorker) {
                // The lambda borrows step and side by reference, so this call must not return
                // before the operation has ended.
                runAndWait(runner, [&](OperationRunner::Context &context) {
                    step(side, context.session(), context.recordOnOwner(side.database.recordUnitCallback()));
                });
            } else {
                step(side, side.session, side.database.recordUnitCallback());
            }
        } catch (const ConversionError &error) {
            // The catch sits inside the loop, so a step that throws does not stop the ones after
            // it: with {Write, Read} and a bad number, the Read still runs. In the worker run the
            // error has to come out of runAndWait to be noted here.
            side.thrown.push_back(error.message().toStdString());
        }
    }
}

// Flattens each state into one string that GoogleTest can compare and print: a red state with text
// "A", note "B" and size 12 gives "red A | B @12".
std::vector<std::string> texts(const std::vector<CommandInfo::State> &shown) {
    std::vector<std::string> out;
    for (const CommandInfo::State &s : shown)
        out.push_back((s.red ? "red " : "") + s.text.toStdString() + " | " + s.note.toStdString() + " @" +
                      std::to_string(s.fontSize));
    return out;
}

class WorkerDifferential : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override { ensureCoreApplication(); }
};

TEST_P(WorkerDifferential, TheWorkerLeavesWhatTheDirectCallLeaves) {
    const Scenario &scenario = GetParam();
    Side direct(scenario.firmware);
    Side worker(scenario.firmware);
    play(direct, scenario, false);
    play(worker, scenario, true);

    // Checks the record as a whole; the loop below then names the field that differs.
    EXPECT_TRUE(worker.record.sameValues(direct.record));
    for (const FieldInfo &info : allFields()) {
        EXPECT_EQ(worker.record.text(info.field), direct.record.text(info.field)) << info.name.toStdString();
        EXPECT_EQ(worker.record.choice(info.field), direct.record.choice(info.field))
            << info.name.toStdString();
        EXPECT_EQ(worker.record.flag(info.field), direct.record.flag(info.field)) << info.name.toStdString();
        EXPECT_EQ(worker.record.time(info.field), direct.record.time(info.field)) << info.name.toStdString();
    }
    EXPECT_EQ(texts(worker.shown), texts(direct.shown));
    EXPECT_EQ(worker.thrown, direct.thrown);
    // Must be an assertion that stops the test, because the loop below indexes the worker's
    // messages by the direct run's count.
    ASSERT_EQ(worker.prompts.messages.size(), direct.prompts.messages.size());
    for (std::size_t i = 0; i < direct.prompts.messages.size(); ++i)
        EXPECT_EQ(worker.prompts.messages[i].text, direct.prompts.messages[i].text);
    EXPECT_EQ(worker.prompts.saveDialogs.size(), direct.prompts.saveDialogs.size());
    EXPECT_EQ(worker.unit.requests(), direct.unit.requests());
    EXPECT_EQ(worker.driver.calls(), direct.driver.calls());
    // Time is virtual, so it must match exactly: one extra wait in the worker run fails here.
    EXPECT_EQ(worker.clock.now(), direct.clock.now());
    for (const char *file : {"fleet.qvx", "fleet-srv.qvx", "dump.bin", "full.bin"}) {
        // A file missing on both sides passes, as many sequences write only some of these.
        EXPECT_EQ(QFile::exists(worker.dir.filePath(file)), QFile::exists(direct.dir.filePath(file))) << file;
        EXPECT_EQ(readBytes(worker.dir.filePath(file)), readBytes(direct.dir.filePath(file))) << file;
    }
    EXPECT_FALSE(worker.linkOpen());
    // Something happened at all: the comparison is not between two empty runs.
    EXPECT_FALSE(direct.unit.requests().isEmpty());
}

// Stands in for an empty std::function, which would throw when play calls it.
const auto nothing = [](VirtualUnit &, ConfigRecord &) {};

INSTANTIATE_TEST_SUITE_P(
    Sequences, WorkerDifferential,
    ::testing::Values(
        Scenario{"TextReadWriteRead", "1.01", nothing, {Read, Write, Read}},
        Scenario{"FramedReadWriteRead", "1.02", nothing, {Read, Write, Read}},
        Scenario{"OldFirmwareWithoutDebugLogStep", "0.99", nothing, {Read, Write}},
        Scenario{"SilentInputAndRefusedPoint",
                 "1.01",
                 [](VirtualUnit &u, ConfigRecord &) {
                     // This prefix is a read query and the next two are set commands, so both the
                     // Read and the Write steps have a fault to meet.
                     u.setFault("GSM_GET_SMS,2", Fault::NoReply);
                     u.setFault("GSM_SET_CPOINT2", Fault::WrongEcho);
                     u.setFault("FL_CHANGE_NDIST", Fault::NoReply);
                 },
                 {Read, Write, Read}},
        Scenario{"WrongEchoEndsTheWrite",
                 "1.01",
                 [](VirtualUnit &u, ConfigRecord &) { u.setFault("SERPORT", Fault::WrongEcho, 1); },
                 {Read, Write, Write}},
        Scenario{"FramedErrorReplyOnce",
                 "1.02",
                 [](VirtualUnit &u, ConfigRecord &) { u.setFrameFault(1, Fault::ErrorReply, 1, 3); },
                 {Read, Read, Write}},
        Scenario{"UnitDropsOffDuringTheRead",
                 "1.01",
                 [](VirtualUnit &u, ConfigRecord &) { u.setFault("FL_GET_MODE", Fault::Unplugged); },
                 {Read, Write}},
        Scenario{"NotANumberThrowsFromTheWrite",
                 "1.01",
                 [](VirtualUnit &, ConfigRecord &r) { r.setText(pointFields(1).Latd, "5x"); },
                 {Write, Read}},
        Scenario{"DebugLogDumpsAndClear",
                 "1.01",
                 [](VirtualUnit &u, ConfigRecord &) { u.debugLog = QByteArray(260, 'L'); },
                 {Dump, FullDump, Clear, Dump}}),
    [](const ::testing::TestParamInfo<Scenario> &info) { return std::string(info.param.name); });

} // namespace
