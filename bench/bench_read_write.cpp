// A full settings read and a full settings write against the virtual unit on the real clock, for
// firmware 1.01 (text commands) and 1.02 (parameter block). Beside the wall time each run prints
// the waits the protocol itself prescribes (read time-outs a short reply has to sit out, 100 ms
// retry pauses, 10 ms chunk pauses), measured by running the same operation once on the virtual
// clock, where only those waits move time. The difference is the program's own overhead.

#include "config/read_settings.h"
#include "config/write_settings.h"
#include "device/clock.h"
#include "sim/virtual_d2xx.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

namespace {

class SilentPrompts : public Prompts {
public:
    Answer message(const QString &, const QString &, Icon, Buttons) override { return Answer::Ok; }
    std::optional<QString> openFile(const FileDialog &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialog &) override { return std::nullopt; }
};

enum class Operation { Read, Write };

// A unit and a window's worth of settings on a given clock.
struct Rig {
    Rig(Clock &clock, const QByteArray &firmware)
        : driver(clock), unit(driver.addDevice()), link(driver, clock) {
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
    }
    bool run(Operation operation) {
        return operation == Operation::Read ? Button1Click(session) : WriteSettings(session, nullptr);
    }

    VirtualD2xx driver;
    VirtualUnit &unit;
    DeviceLink link;
    ConfigRecord record;
    CommandInfo status;
    SilentPrompts prompts;
    Session session{record, link, status, prompts};
};

// The waits the protocol prescribes for one run: virtual time only moves by them.
double prescribedMs(Operation operation, const QByteArray &firmware) {
    VirtualClock clock;
    Rig rig(clock, firmware);
    const std::int64_t start = clock.now();
    rig.run(operation);
    return static_cast<double>(clock.now() - start);
}

void BM_Operation(benchmark::State &state, Operation operation, const char *firmware) {
    const double prescribed = prescribedMs(operation, firmware);
    RealClock clock;
    Rig rig(clock, firmware);
    double wallMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!rig.run(operation))
            state.SkipWithError(rig.status.text().toStdString().c_str());
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double perRun = wallMs / static_cast<double>(state.iterations());
    state.counters["wall_ms"] = perRun;
    state.counters["prescribed_ms"] = prescribed;
    state.counters["overhead_ms"] = perRun - prescribed;
}

BENCHMARK_CAPTURE(BM_Operation, read_1_01, Operation::Read, "1.01")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Operation, read_1_02, Operation::Read, "1.02")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Operation, write_1_01, Operation::Write, "1.01")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Operation, write_1_02, Operation::Write, "1.02")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
