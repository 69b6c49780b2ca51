// A read that ends when its reply is whole must change nothing but the time an operation takes.
// Every step of the settings read, the settings write and the debug-log commands is run against
// every fault the virtual unit knows, once the prescribed way (each short reply sits out the read
// time-out) and once the program's way, and everything an operation leaves behind is compared:
// the record's changes in their order, the status line's texts and colours, the message boxes,
// the dump file, the requests the unit received and the unit's memory.

#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "sim/sample_unit.h"
#include "tests/support/field_values.h"
#include "tests/support/unit_rig.h"

#include <QFile>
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

// Everything an operation leaves behind, as comparable text.
struct Outcome {
    bool result = false;
    QStringList fieldChanges; // "name=value" at the moment each change was announced
    QStringList fields;       // every field's final value
    QStringList statusShown;  // text, colour, note and font size at every change of the status line
    QStringList messages;     // message boxes: caption, text, icon
    bool fileExists = false;
    QByteArray file;
    QList<QByteArray> requests;
    QByteArray unitMemory;
    std::int64_t ms = 0;
};

QByteArray memoryOf(const VirtualUnit &unit) {
    const UnitSettings &s = unit.settings;
    QByteArray m;
    m += QByteArray::number(s.rate) + ',' + QByteArray::number(s.periodSend) + ',' +
         QByteArray::number(s.analogPeriod) + ',' + QByteArray::number(s.counterPeriods) + ',' + s.password +
         ',' + QByteArray::number(s.ndist) + ',' + QByteArray::number(s.mode) + ',' +
         QByteArray::number(s.wide) + ',' + s.serialNumber;
    for (const QByteArray &input : s.inputs)
        m += '|' + input.toHex();
    for (const QByteArray &tail : s.inputTails)
        m += '|' + tail.toHex();
    for (const QByteArray &point : s.points)
        m += '|' + point.toHex();
    for (auto it = s.network.cbegin(); it != s.network.cend(); ++it)
        m += '|' + it.key() + '=' + it.value().toHex();
    m += '|' + QByteArray::number(s.networkType) + ',' + QByteArray::number(s.sendMethod);
    for (const std::uint16_t time : s.sendTimes)
        m += ',' + QByteArray::number(time);
    for (const std::uint32_t onTime : s.onTimes)
        m += ',' + QByteArray::number(onTime);
    for (int i = 0; i < 4; ++i)
        m += '|' + unit.record(i).toHex();
    m += '|' + unit.debugLog.toHex();
    return m;
}

class Run : public UnitRig {
public:
    Run(const Scenario &setup, ReadMode mode) : setup_(setup) {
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
        QObject::connect(&record, &ConfigRecord::fieldChanged, [this](Field field) {
            outcome_.fieldChanges.append(fieldName(field) + '=' + valueOf(record, field));
        });
        QObject::connect(&status, &CommandInfo::changed, [this] {
            outcome_.statusShown.append(QStringLiteral("%1|%2|%3|%4")
                                            .arg(status.text(), status.isRed() ? "red" : "black",
                                                 status.note(), QString::number(status.fontSize())));
        });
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
                outcome_.result = Button1Click(session);
                break;
            case Operation::Write:
                outcome_.result = WriteSettings(session, recordUnit);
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
        for (const FieldInfo &info : allFields())
            outcome_.fields.append(info.name + '=' + valueOf(record, info.field));
        outcome_.fields.append(QStringLiteral("FirmwareVersion=%1").arg(record.FirmwareVersion()));
        for (const auto &shown : prompts.messages)
            outcome_.messages.append(shown.caption + '|' + shown.text + '|' +
                                     QString::number(static_cast<int>(shown.icon)));
        QFile file(dump);
        outcome_.fileExists = file.exists();
        if (file.open(QIODevice::ReadOnly))
            outcome_.file = file.readAll();
        outcome_.requests = unit.requests();
        outcome_.unitMemory = memoryOf(unit);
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

Outcome runWith(const Scenario &setup, ReadMode mode, const std::optional<StepFault> &fault) {
    Run run(setup, mode);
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
const Fault FrameOnlyFaults[] = {Fault::ErrorReply,      Fault::BadChecksum, Fault::WrongLength,
                                 Fault::WrongHeaderSize, Fault::WrongCode,   Fault::Truncated};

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

// The waits that are gone: what the healthy operations cost in virtual time either way.
TEST(PrescribedVsFastTime, HealthyOperationsNoLongerSitOutTheTimeOut) {
    const struct {
        Scenario setup;
        std::int64_t prescribedMs;
        std::int64_t fastMs;
    } cases[] = {
        // Nine key-value replies shorter than asked for.
        {{"ReadText", Operation::Read, "1.01"}, 9 * 500, 0},
        // Three chunks and the size, each read against 1024 bytes.
        {{"DumpSized", Operation::DumpSized, "1.01"}, 4 * 500, 0},
        // Sixteen chunks.
        {{"DumpFull", Operation::DumpFull, "1.01"}, 16 * 500, 0},
        {{"ClearLog", Operation::ClearLog, "1.01"}, 500, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setup.name);
        EXPECT_EQ(runWith(c.setup, ReadMode::Prescribed, std::nullopt).ms, c.prescribedMs);
        EXPECT_EQ(runWith(c.setup, ReadMode::Whole, std::nullopt).ms, c.fastMs);
    }
}

} // namespace
