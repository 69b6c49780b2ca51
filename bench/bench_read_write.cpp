// The settings read and write on both firmware paths (1.01: text commands, 1.02: parameter block)
// and the full debug-log dump, against the virtual unit behind a model of the wire (10 µs a byte,
// 64-byte USB packets after the 1 ms latency timer, 2 ms for the unit to think), and the reads and the
// dump once more with every reply broken in two at a random byte after a pause of up to 20 ms.
//
// Every run does the operation the prescribed way (every reply shorter than the size asked for
// sits out the 500 ms read time-out) and the program's way (a read ends when its reply is whole),
// both on a virtual clock that counts microseconds: the time each takes is then exactly the time
// the wire and the program's own waits cost, whatever else the machine is doing. Beside both it
// reports their ratio, the least time the wire itself needed for the same bytes, the CPU time the
// operation took on this thread (program and virtual unit, no sleeping in it), and the program's
// way once more on the real clock, whose wall time shows what this machine's scheduler adds. At
// the end a table of medians.

#include "config/read_settings.h"
#include "config/service_commands.h"
#include "config/write_settings.h"
#include "device/clock.h"
#include "sim/virtual_d2xx.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

class SilentPrompts : public Prompts {
public:
    Answer message(const QString &, const QString &text, Icon, Buttons) override {
        lastMessage = text;
        return Answer::Ok;
    }
    std::optional<QString> openFile(const FileDialog &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialog &) override { return dumpPath; }

    QString dumpPath;
    QString lastMessage;
};

enum class Operation { Read, Write, Dump };

// A unit and a window's worth of settings on a given clock.
struct Rig {
    Rig(Clock &clock, const QByteArray &firmware)
        : driver(clock), unit(driver.addDevice()), link(driver, clock), commands(session) {
        unit.firmwareVersion = firmware;
        const QList<QByteArray> parts = firmware.split('.');
        record.setFirmwareVersion(parts.value(0).toInt(), parts.value(1).toInt());
        record.setText(Field::edPassword, "Pass_123");
        record.setText(Field::ip, "10.0.0.1");
        record.setFlag(Field::RadioButton6, true); // fixed addresses: every key-value query is asked
        record.setFlag(Field::WEP, true);
        record.setText(Field::WiFiKey, "0A1B2C3D4E");
        record.setText(Field::WiFiName, "Depot_7");
        record.showUnitNumber(12345);
        record.ShowDeviceMac(12345);
        // The read then finds a configured unit.
        run(Operation::Write);
        // The whole log the dump copies, 3999 bytes.
        for (int i = 0; i < static_cast<int>(ServiceCommands::MaxLogSize); ++i)
            log.append(static_cast<char>('A' + i % 26));
        prompts.dumpPath = dir.filePath("log.bin");
    }
    bool run(Operation operation) {
        switch (operation) {
        case Operation::Read:
            return ReadSettings(session) == ReadOutcome::Read;
        case Operation::Write:
            return WriteSettings(session, nullptr).written();
        case Operation::Dump:
            unit.debugLog = log;
            return commands.ReadDebugLog(true) == LogCopyOutcome::Copied &&
                   QFile(prompts.dumpPath).size() == static_cast<qint64>(ServiceCommands::MaxLogSize);
        }
        return false;
    }

    VirtualD2xx driver;
    VirtualUnit &unit;
    DeviceLink link;
    ConfigRecord record;
    CommandInfo status;
    SilentPrompts prompts;
    Session session{record, link, status, prompts};
    ServiceCommands commands;
    QTemporaryDir dir;
    QByteArray log;
};

// The pauses the protocol itself prescribes for a healthy unit (10 ms between frame chunks), found
// by running the program's way in virtual time, where nothing else moves the clock.
double protocolPausesMs(Operation operation, const QByteArray &firmware) {
    VirtualClock clock;
    Rig rig(clock, firmware);
    const std::int64_t start = clock.nowMicros();
    rig.run(operation);
    return static_cast<double>(clock.nowMicros() - start) / 1000.0;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Sample {
    double prescribedMs;
    double newMs;
    double wireMs;
    double cpuMs;
    double wallMs;
};

struct Row {
    std::string name;
    Operation operation;
    double pausesMs = 0;
    std::vector<Sample> samples;
};

std::map<std::string, Row> &rows() {
    static std::map<std::string, Row> all;
    return all;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double modelledMs(const VirtualClock &clock, std::int64_t startMicros) {
    return static_cast<double>(clock.nowMicros() - startMicros) / 1000.0;
}

// Replies broken in two at a random byte, with a random pause of up to 20 ms before the rest: the
// same breaks, from the same seed, for the prescribed run and the program's.
constexpr std::uint32_t BreakSeed = 1;
constexpr std::int64_t LongestBreakMicros = 20000;

void breakReplies(Rig &rig, bool broken) {
    if (broken)
        rig.driver.splits().splitAtRandom(BreakSeed, LongestBreakMicros);
}

void BM_Operation(benchmark::State &state, Operation operation, const char *firmware, const char *name,
                  bool broken = false) {
    Row &row = rows()[name];
    row.name = name;
    row.operation = operation;
    row.pausesMs = protocolPausesMs(operation, firmware);

    VirtualClock clock;
    Rig rig(clock, firmware);
    rig.driver.setWire(WireModel{});
    RealClock realClock;
    Rig real(realClock, firmware);
    real.driver.setWire(WireModel{});
    for (auto _ : state) {
        rig.link.setReadMode(ReadMode::Prescribed);
        breakReplies(rig, broken);
        std::int64_t start = clock.nowMicros();
        const bool prescribedDone = rig.run(operation);
        const double prescribedMs = modelledMs(clock, start);

        rig.link.setReadMode(ReadMode::Whole);
        rig.driver.resetWireMicros();
        breakReplies(rig, broken);
        const double cpuStart = threadCpuMs();
        start = clock.nowMicros();
        const bool done = rig.run(operation);
        const double cpuMs = threadCpuMs() - cpuStart;
        const double newMs = modelledMs(clock, start);

        breakReplies(real, broken);
        const auto wallStart = std::chrono::steady_clock::now();
        const bool realDone = real.run(operation);
        const double wallMs = msSince(wallStart);
        if (!prescribedDone || !done || !realDone) {
            state.SkipWithError("the operation failed");
            break;
        }
        const Sample sample{prescribedMs, newMs, static_cast<double>(rig.driver.wireMicros()) / 1000.0, cpuMs,
                            wallMs};
        row.samples.push_back(sample);
        state.SetIterationTime((newMs + cpuMs) / 1000.0);
        state.counters["prescribed_ms"] = sample.prescribedMs;
        state.counters["new_ms"] = sample.newMs;
        state.counters["ratio"] = sample.prescribedMs / sample.newMs;
        state.counters["wire_ms"] = sample.wireMs;
        state.counters["cpu_ms"] = sample.cpuMs;
        state.counters["wall_ms"] = sample.wallMs;
    }
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The goals for each operation: a bound on the new time, and on the CPU time.
std::string target(const Row &row, double newMs, double wireMs, bool &met) {
    char text[160];
    // The network name's reply has no end the reader can see, so a text read sits out one read
    // time-out for it whatever the wire does.
    const double nameWaitMs = row.name.rfind("read 1.01", 0) == 0 ? DeviceLink::ReadTimeoutMs : 0;
    if (row.name.find("broken") != std::string::npos) {
        // The pauses inside the replies are the wire's own time; the program may only add its
        // quiet waits to them.
        met = newMs <= 3 * wireMs + nameWaitMs;
        if (nameWaitMs > 0)
            std::snprintf(text, sizeof text, "≤ 3 × wire + %.0f ms for the name (%.0f ms)", nameWaitMs,
                          3 * wireMs + nameWaitMs);
        else
            std::snprintf(text, sizeof text, "≤ 3 × wire (%.0f ms)", 3 * wireMs);
    } else if (row.name.rfind("read 1.01", 0) == 0) {
        met = newMs <= 300 + nameWaitMs && newMs <= 3 * wireMs + nameWaitMs;
        std::snprintf(text, sizeof text, "≤ %.0f ms and ≤ 3 × wire + %.0f ms for the name (%.0f ms)",
                      300 + nameWaitMs, nameWaitMs, 3 * wireMs + nameWaitMs);
    } else if (row.operation == Operation::Dump) {
        met = newMs <= 300;
        std::snprintf(text, sizeof text, "≤ 300 ms");
    } else if (row.name.find("1.02") != std::string::npos) {
        met = newMs <= 2 * wireMs + row.pausesMs;
        std::snprintf(text, sizeof text, "≤ 2 × wire + %.0f ms pauses (%.0f ms)", row.pausesMs,
                      2 * wireMs + row.pausesMs);
    } else {
        met = true;
        std::snprintf(text, sizeof text, "none of its own");
    }
    return text;
}

void printTable() {
    std::printf("\nMedians of %s runs each. Prescribed and new: time on the wire model (virtual clock); "
                "CPU: this thread during the new run; wall: the new run once more on the real clock.\n\n",
                rows().empty() ? "0" : std::to_string(rows().begin()->second.samples.size()).c_str());
    std::printf(
        "| Operation | Prescribed | New | Ratio | Wire lower bound | New / wire | CPU per operation | "
        "Wall, real clock | Target for the new time | Met |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---|---|\n");
    const char *order[] = {"read 1.01 (text)",           "read 1.01 (text), replies broken at random",
                           "read 1.02 (framed)",         "read 1.02 (framed), replies broken at random",
                           "write 1.01 (text)",          "write 1.02 (framed)",
                           "debug-log dump, 3999 bytes", "debug-log dump, replies broken at random"};
    for (const char *name : order) {
        const auto it = rows().find(name);
        if (it == rows().end() || it->second.samples.empty())
            continue;
        const Row &row = it->second;
        std::vector<double> prescribed, fresh, wire, cpu, wall;
        for (const Sample &s : row.samples) {
            prescribed.push_back(s.prescribedMs);
            fresh.push_back(s.newMs);
            wire.push_back(s.wireMs);
            cpu.push_back(s.cpuMs);
            wall.push_back(s.wallMs);
        }
        const double p = median(prescribed), n = median(fresh), w = median(wire), c = median(cpu),
                     r = median(wall);
        bool met = false;
        // The program's own time counts against the goal too.
        const std::string goal = target(row, n + c, w, met);
        const bool cpuMet = c <= 2.0;
        std::printf("| %s | %.1f ms | %.1f ms | %.1f× | %.1f ms | %.2f | %.2f ms | %.1f ms | %s | %s |\n",
                    name, p, n, p / n, w, n / w, c, r, goal.c_str(), met && cpuMet ? "yes" : "no");
    }
    std::printf("\nEvery row also has to keep the CPU time at 2 ms or less. The goal is checked against the "
                "new time plus the CPU time.\n");
}

// The console reporter without the library's own build warning: Debian's libbenchmark is compiled
// without NDEBUG, but it only drives the loop here; every time in the table is taken by this
// program. What matters is how this program was built, and that is said instead.
class Reporter : public benchmark::ConsoleReporter {
public:
    bool ReportContext(const Context &context) override {
        std::fprintf(stderr, "%s, %d CPUs at %.0f MHz\n", context.executable_name, context.cpu_info.num_cpus,
                     context.cpu_info.cycles_per_second / 1e6);
#ifdef NDEBUG
        std::fprintf(stderr, "lumivane_bench and its libraries: optimised build (NDEBUG)\n");
#else
        std::fprintf(stderr, "***WARNING*** lumivane_bench was built without NDEBUG; build it with "
                             "scripts/bench (Release) for figures worth quoting\n");
#endif
        return true;
    }
};

constexpr int Runs = 5;

#define LUMIVANE_CASE(id, operation, firmware, name, ...)                                                    \
    BENCHMARK_CAPTURE(BM_Operation, id, operation, firmware, name, ##__VA_ARGS__)                            \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)                                                                                      \
        ->Repetitions(Runs)                                                                                  \
        ->ReportAggregatesOnly(true)                                                                         \
        ->UseManualTime()

LUMIVANE_CASE(read_1_01, Operation::Read, "1.01", "read 1.01 (text)");
LUMIVANE_CASE(read_1_01_broken, Operation::Read, "1.01", "read 1.01 (text), replies broken at random", true);
LUMIVANE_CASE(read_1_02, Operation::Read, "1.02", "read 1.02 (framed)");
LUMIVANE_CASE(read_1_02_broken, Operation::Read, "1.02", "read 1.02 (framed), replies broken at random",
              true);
LUMIVANE_CASE(write_1_01, Operation::Write, "1.01", "write 1.01 (text)");
LUMIVANE_CASE(write_1_02, Operation::Write, "1.02", "write 1.02 (framed)");
LUMIVANE_CASE(dump_full, Operation::Dump, "1.01", "debug-log dump, 3999 bytes");
LUMIVANE_CASE(dump_full_broken, Operation::Dump, "1.01", "debug-log dump, replies broken at random", true);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printTable();
    return 0;
}
