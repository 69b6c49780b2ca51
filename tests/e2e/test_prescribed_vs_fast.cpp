// A read that ends when its reply is whole must change nothing but the time an operation takes.
// Every step of the settings read, the settings write and the debug-log commands is run against
// every fault the virtual unit knows, once the prescribed way (each short reply sits out the read
// time-out) and once the program's way, and everything an operation leaves behind is compared:
// the record's changes in their order, the status line's texts and colours, the message boxes,
// the dump file, the requests the unit received and the unit's memory.

#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "protocol/frame_exchange.h"
#include "sim/sample_unit.h"
#include "tests/support/split_sweep.h"
#include "tests/support/unit_rig.h"

#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

enum class Operation { Read, Write, DumpSized, DumpFull, ClearLog };

struct Scenario {
    const char *name;
    Operation operation;
    QByteArray firmware;
};

// A fault on one step: the step's request names it, by its text or, for frames, by its code.
struct StepFault {
    QByteArray request;
    Fault fault;
    int times;
};

// Everything an operation leaves behind, as comparable text, and the virtual time it took.
struct Outcome : SweepOutcome {
    std::int64_t ms = 0;
};

class OperationRun : public UnitRig {
public:
    OperationRun(const Scenario &setup, ReadMode mode) : setup_(setup) {
        link.setReadMode(mode);
        useFirmware(setup.firmware);
        LoadSampleConfiguration(unit);
        switch (setup.operation) {
        case Operation::Read:
            break;
        case Operation::Write:
            makeWritable(record);
            record.setFlag(Field::RadioButton6, true);
            record.setFlag(Field::WEP, true);
            record.setText(Field::WiFiKey, "0A1B2C3D4E");
            record.setText(Field::WiFiName, "Depot_7");
            // The write clears a log that holds data first.
            unit.debugLog = QByteArray(40, 'L');
            break;
        case Operation::DumpSized:
            unit.debugLog = logOf(700);
            break;
        case Operation::DumpFull:
        case Operation::ClearLog:
            unit.debugLog = logOf(300);
            break;
        }
        unit.clearLog();
        WatchOutcome(outcome_, record, status);
    }

    static QByteArray logOf(int size) {
        QByteArray log;
        for (int i = 0; i < size; ++i)
            log.append(static_cast<char>(i * 7 + 3));
        return log;
    }

    Outcome go() {
        const QString dump = dir_.filePath("log.bin");
        prompts.saveAnswers = {dump};
        ServiceCommands commands(session);
        int recorded = 0;
        const RecordUnitCallback recordUnit = [&recorded]() -> std::optional<QString> {
            ++recorded;
            return std::nullopt;
        };
        outcome_.ms = elapsed([&] {
            switch (setup_.operation) {
            case Operation::Read:
                outcome_.result = ReadSettings(session) == ReadOutcome::Read;
                break;
            case Operation::Write:
                outcome_.result = WriteSettings(session, recordUnit).written();
                break;
            case Operation::DumpSized:
                commands.ReadDebugLog(false);
                break;
            case Operation::DumpFull:
                commands.ReadDebugLog(true);
                break;
            case Operation::ClearLog:
                commands.ClearDebugLog();
                break;
            }
        });
        if (recorded)
            outcome_.messages.append(QStringLiteral("recorded %1 time(s)").arg(recorded));
        CollectOutcome(outcome_, record, prompts, unit, dump);
        EXPECT_FALSE(linkOpen()) << "the link is closed on every way out";
        return outcome_;
    }

private:
    Scenario setup_;
    Outcome outcome_;
    QTemporaryDir dir_;
};

std::uint16_t frameCode(const QByteArray &request) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(request[12]) |
                                      (static_cast<std::uint8_t>(request[13]) << 8));
}

Outcome runWith(const Scenario &setup, ReadMode mode, const std::optional<StepFault> &fault,
                const std::function<void(OperationRun &)> &prepare = {}) {
    OperationRun run(setup, mode);
    if (prepare)
        prepare(run);
    if (fault) {
        if (fault->request.startsWith("HDRV"))
            run.unit.setFrameFault(frameCode(fault->request), fault->fault, fault->times, 1);
        else
            run.unit.setFault(fault->request, fault->fault, fault->times);
    }
    return run.go();
}

void expectSame(const Outcome &prescribed, const Outcome &fast) {
    EXPECT_EQ(fast.result, prescribed.result);
    EXPECT_EQ(fast.fieldChanges, prescribed.fieldChanges);
    EXPECT_EQ(fast.fields, prescribed.fields);
    EXPECT_EQ(fast.statusShown, prescribed.statusShown);
    EXPECT_EQ(fast.messages, prescribed.messages);
    EXPECT_EQ(fast.fileExists, prescribed.fileExists);
    EXPECT_EQ(fast.file, prescribed.file);
    EXPECT_EQ(fast.requests, prescribed.requests);
    EXPECT_EQ(fast.unitMemory, prescribed.unitMemory);
    EXPECT_LE(fast.ms, prescribed.ms) << "never slower than the prescribed waits";
}

const Fault TextFaults[] = {Fault::NoReply, Fault::ShortReply, Fault::ExtraBytes, Fault::WrongEcho,
                            Fault::Empty,   Fault::AllOnes,    Fault::Unplugged};
const Fault FrameOnlyFaults[] = {Fault::ErrorReply,       Fault::BadChecksum, Fault::WrongLength,
                                 Fault::WrongHeaderSize,  Fault::WrongCode,   Fault::Truncated,
                                 Fault::UnderstatedLength};

class PrescribedVsFast : public ::testing::TestWithParam<Scenario> {};

TEST_P(PrescribedVsFast, EveryStepUnderEveryFaultEndsTheSameOnlySooner) {
    const Scenario &setup = GetParam();

    // The healthy run, which also names the steps.
    const Outcome healthy = runWith(setup, ReadMode::Prescribed, std::nullopt);
    {
        SCOPED_TRACE("no fault");
        const Outcome fast = runWith(setup, ReadMode::Whole, std::nullopt);
        expectSame(healthy, fast);
        ASSERT_FALSE(healthy.requests.isEmpty());
    }

    QList<QByteArray> steps;
    for (const QByteArray &request : healthy.requests)
        if (!steps.contains(request))
            steps.append(request);

    int runs = 0;
    for (const QByteArray &step : steps) {
        std::vector<Fault> faults(std::begin(TextFaults), std::end(TextFaults));
        if (step.startsWith("HDRV"))
            faults.insert(faults.end(), std::begin(FrameOnlyFaults), std::end(FrameOnlyFaults));
        for (const Fault fault : faults) {
            for (const int times : {1, -1}) {
                SCOPED_TRACE(QStringLiteral("step %1, fault %2, %3")
                                 .arg(QString::fromLatin1(step.startsWith("HDRV")
                                                              ? "frame " + QByteArray::number(frameCode(step))
                                                              : step))
                                 .arg(static_cast<int>(fault))
                                 .arg(times < 0 ? "every time" : "once")
                                 .toStdString());
                const StepFault stepFault{step, fault, times};
                const Outcome prescribed = runWith(setup, ReadMode::Prescribed, stepFault);
                const Outcome fast = runWith(setup, ReadMode::Whole, stepFault);
                expectSame(prescribed, fast);
                ++runs;
                if (::testing::Test::HasFailure())
                    return; // one clear failure rather than a flood
            }
        }
    }
    EXPECT_GE(runs, steps.size() * 2 * static_cast<int>(std::size(TextFaults)));
}

INSTANTIATE_TEST_SUITE_P(Operations, PrescribedVsFast,
                         ::testing::Values(Scenario{"ReadText", Operation::Read, "1.01"},
                                           Scenario{"ReadFramed", Operation::Read, "1.02"},
                                           Scenario{"WriteText", Operation::Write, "1.01"},
                                           Scenario{"WriteFramed", Operation::Write, "1.02"},
                                           Scenario{"DumpSized", Operation::DumpSized, "1.01"},
                                           Scenario{"DumpFull", Operation::DumpFull, "1.01"},
                                           Scenario{"ClearLog", Operation::ClearLog, "1.01"}),
                         [](const ::testing::TestParamInfo<Scenario> &info) { return info.param.name; });

// The reply that starts with `head` breaks at `at` and the rest comes `pauseMs` later.
void splitReplyStartingWith(OperationRun &run, const QByteArray &head, int at, int pauseMs) {
    run.driver.splits().splitBy(
        [head, at, pauseMs](int, const QByteArray &reply) -> std::optional<ReplySplit> {
            if (!reply.startsWith(head))
                return std::nullopt;
            return ReplySplit{at, std::int64_t{pauseMs} * 1000};
        });
}

// Replies that the fast read once judged whole too early, or not at all, each as the unit and the
// bridge hand it over: the program's way ends exactly as the prescribed way, and as the unit
// holds it.
TEST(PrescribedVsFastSplit, RepliesThatLookWholeTooEarlyEndAsPrescribed) {
    const struct {
        const char *name;
        Scenario setup;
        std::function<void(OperationRun &)> prepare;
        std::function<void(const Outcome &)> check;
    } cases[] = {
        {"a network name holding \";\", its reply broken behind that \";\"",
         {"ReadText", Operation::Read, "1.01"},
         [](OperationRun &run) {
             run.unit.settings.network["WFPOINT"] = "ab;cd";
             splitReplyStartingWith(run, "WFPOINT=", 11, 1);
         },
         [](const Outcome &o) {
             EXPECT_TRUE(o.result);
             EXPECT_TRUE(o.fields.contains("WiFiName=ab;cd"));
         }},
        {"a frame whose length field says 16, broken behind 20 bytes",
         {"ReadFramed", Operation::Read, "1.02"},
         [](OperationRun &run) {
             run.unit.setFrameFault(1, Fault::UnderstatedLength);
             splitReplyStartingWith(run, QByteArray("HDRV1.0\0\x10\0\x10\0\x01\0", 14), 20, 1);
         },
         [](const Outcome &o) {
             EXPECT_FALSE(o.result);
             EXPECT_TRUE(o.statusShown.last().startsWith("Неверный ответ прибора.|red"));
             int recordOneRequests = 0;
             for (const QByteArray &request : o.requests)
                 recordOneRequests += request.startsWith("HDRV") && frameCode(request) == 1;
             EXPECT_EQ(recordOneRequests, 1) << "no further attempt once the reply is of its size";
         }},
        {"two stray bytes 1 ms behind a 250-byte chunk",
         {"DumpSized", Operation::DumpSized, "1.01"},
         [](OperationRun &run) {
             run.unit.setFault("DEBUG_READ_LOG,0,250", Fault::ExtraBytes);
             splitReplyStartingWith(run, OperationRun::logOf(250), 250, 1);
         },
         [](const Outcome &o) {
             ASSERT_FALSE(o.messages.isEmpty());
             EXPECT_TRUE(o.messages.last().contains("Ошибка при чтении отладочного журнала"));
             EXPECT_TRUE(o.file.isEmpty());
         }},
        // Stray bytes are looked for this long behind a reply its form closes.
        {"two stray bytes behind a key-value reply, as late as they are looked for",
         {"ReadText", Operation::Read, "1.01"},
         [](OperationRun &run) {
             run.unit.setFault("GSERIP$", Fault::ExtraBytes);
             splitReplyStartingWith(run, "SERIP=", 6 + run.unit.settings.network["SERIP"].size() + 1,
                                    StrayPauseMs);
         },
         [](const Outcome &o) {
             EXPECT_TRUE(o.fields.contains("ip=" + QString(SampleUnit::ServerAddress) +
                                           ";Z")); // 0x5A, the first stray byte
         }},
        {"a key-value reply closed by a carriage return",
         {"ReadText", Operation::Read, "1.01"},
         [](OperationRun &run) { run.unit.setReply("GSERPORT$", "SERPORT=2224\r"); },
         [](const Outcome &o) {
             EXPECT_TRUE(o.result);
             EXPECT_TRUE(o.fields.contains("port=2224"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome prescribed = runWith(c.setup, ReadMode::Prescribed, std::nullopt, c.prepare);
        const Outcome fast = runWith(c.setup, ReadMode::Whole, std::nullopt, c.prepare);
        c.check(fast);
        expectSame(prescribed, fast);
    }
}

// A name read whole is written back whole: the unit keeps the network it holds.
TEST(PrescribedVsFastSplit, ANameHoldingItsClosingByteSurvivesAReadAndAWrite) {
    OperationRun run({"ReadText", Operation::Read, "1.01"}, ReadMode::Whole);
    run.unit.settings.network["WFPOINT"] = "ab;cd";
    splitReplyStartingWith(run, "WFPOINT=", 11, 1);
    ASSERT_TRUE(ReadSettings(run.session) == ReadOutcome::Read);
    EXPECT_EQ(run.record.text(Field::WiFiName), "ab;cd");
    ASSERT_TRUE(WriteSettings(run.session, nullptr).written()) << run.status.text().toStdString();
    EXPECT_EQ(run.unit.countOf("WFPOINT=ab;cd;$"), 1);
    EXPECT_EQ(run.unit.settings.network["WFPOINT"], "ab;cd");
}

// The network name's reply has no end of its own: a ";" inside the name looks like its close. The
// unit that stops behind such a ";" for any time shorter than the read time-out has its whole name
// read, as the prescribed read has it, and the next write puts the same name back.
TEST(PrescribedVsFastSplit, ANameBrokenBehindItsOwnSemicolonIsReadWholeAfterAnyPause) {
    for (const int pauseMs : {1, 20, 25, 40, 100, 300, 490}) {
        for (const QByteArray &name : {QByteArray("my;net"), QByteArray(";"), QByteArray("a;b;c;d")}) {
            SCOPED_TRACE(
                QStringLiteral("%1 ms, name %2").arg(pauseMs).arg(QString::fromLatin1(name)).toStdString());
            const auto prepare = [&](OperationRun &run) {
                run.unit.settings.network["WFPOINT"] = name;
                // Broken behind the name's first ";".
                splitReplyStartingWith(run, "WFPOINT=", 8 + name.indexOf(';') + 1, pauseMs);
            };
            const Scenario setup{"ReadText", Operation::Read, "1.01"};
            const Outcome prescribed = runWith(setup, ReadMode::Prescribed, std::nullopt, prepare);
            const Outcome fast = runWith(setup, ReadMode::Whole, std::nullopt, prepare);
            EXPECT_TRUE(fast.fields.contains("WiFiName=" + QString::fromLatin1(name)));
            expectSame(prescribed, fast);

            // A write that changes only the port puts the name back as the unit held it.
            OperationRun run(setup, ReadMode::Whole);
            prepare(run);
            ASSERT_TRUE(ReadSettings(run.session) == ReadOutcome::Read);
            run.driver.splits().clear();
            run.record.setText(Field::port, "2225");
            ASSERT_TRUE(WriteSettings(run.session, nullptr).written()) << run.status.text().toStdString();
            EXPECT_EQ(run.unit.settings.network["WFPOINT"], name);
            EXPECT_EQ(run.unit.settings.network["SERPORT"], "2225");
        }
    }
}

// The waits that are gone: what the healthy operations cost in virtual time either way. A reply
// shorter than the size asked for is taken once the line has stayed quiet briefly behind it where
// its form closes it; the network name, which may hold its closing ";", still sits out the time-out.
TEST(PrescribedVsFastTime, HealthyOperationsNoLongerSitOutTheTimeOut) {
    constexpr std::int64_t closed = StrayPauseMs + HandOverMs;
    constexpr std::int64_t open = DeviceLink::ReadTimeoutMs;
    const struct {
        Scenario setup;
        std::int64_t prescribedMs;
        std::int64_t fastMs;
    } cases[] = {
        // Nine key-value replies shorter than asked for, the last of them the network name.
        {{"ReadText", Operation::Read, "1.01"}, 9 * 500, 8 * closed + open},
        // Three chunks and the size, each read against 1024 bytes.
        {{"DumpSized", Operation::DumpSized, "1.01"}, 4 * 500, 4 * closed},
        // Sixteen chunks.
        {{"DumpFull", Operation::DumpFull, "1.01"}, 16 * 500, 16 * closed},
        {{"ClearLog", Operation::ClearLog, "1.01"}, 500, closed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setup.name);
        EXPECT_EQ(runWith(c.setup, ReadMode::Prescribed, std::nullopt).ms, c.prescribedMs);
        EXPECT_EQ(runWith(c.setup, ReadMode::Whole, std::nullopt).ms, c.fastMs);
    }
}

} // namespace
