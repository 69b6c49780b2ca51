// The device database at depot scale: 100,000 units read, one unit changed and one added, and the
// save that every writer makes (the lock, the file read again, the changes put in, the database and
// its companion written and synced). Beside it, a plain read of the same file and a write of the
// same bytes (synced, renamed into place): what any program pays to read and write that much.
//
// Each run reports the CPU time of this process (no waiting in it) and the most memory it held
// above what it held before the run, which counts the file's own bytes held in memory too.

#include "registry/device_register.h"
#include "io/whole_file.h"
#include "record/command_info.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>

namespace {

constexpr int kUnits = 100000;

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A line of /proc/self/status, in kB.
long statusKb(const char *key) {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    const size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, key, keyLength) == 0)
            kb = std::atol(line + keyLength);
    std::fclose(status);
    return kb;
}

// Starts a measure of the peak: memory freed earlier goes back to the system, the peak is reset to
// what is held now. Returns what is held now, in kB.
long startPeak() {
    malloc_trim(0);
    if (FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
    return statusKb("VmRSS:");
}

// A depot's database: every unit as this program writes it, some with the fields other tools fill,
// some edited by hand with spaces between the fields.
const QByteArray &databaseText() {
    static const QByteArray text = [] {
        QByteArray bytes = "Quorvatex database 1.3\r\n" + QByteArray::number(kUnits) + " records\r\n";
        for (int i = 0; i < kUnits; ++i) {
            DeviceEntry e;
            e.Number = i + 1;
            e.PASSWORD = QByteArray::number(10000000 + i * 7);
            e.PERIODWR = 5 + i % 60;
            e.PERIODSEND = 120;
            e.IP = "203.0.113." + QByteArray::number(i % 250);
            e.PORT = "2224";
            if (i % 10 == 0) {
                e.TELNUM = "+7900" + QByteArray::number(1000000 + i);
                e.APNAPN = "internet.depot";
                e.PIN = "1234";
            }
            QByteArray line = FormatEntryLine(e);
            if (i % 100 == 0)
                line.replace('\t', ' ');
            bytes += line;
        }
        return bytes;
    }();
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    QString database = dir.filePath("fleet.qvx");
    QString copy = dir.filePath("copy.qvx");
    void reset() {
        QFile::remove(database);
        QFile::remove(dir.filePath("fleet-srv.qvx"));
        QFile file(database);
        if (!file.open(QIODevice::WriteOnly) || file.write(databaseText()) != databaseText().size())
            std::abort();
    }
};

void report(benchmark::State &state, double cpu, long peakKb) {
    state.SetIterationTime(cpu / 1000);
    state.counters["cpu_ms"] = cpu;
    state.counters["peak_mb"] = peakKb / 1024.0;
    state.counters["file_mb"] = databaseText().size() / (1024.0 * 1024.0);
    state.counters["above_file_mb"] = peakKb / 1024.0 - databaseText().size() / (1024.0 * 1024.0);
}

void BM_DatabaseReadMergeSave(benchmark::State &state) {
    Fixture fixture;
    for (auto _ : state) {
        fixture.reset();
        const long before = startPeak();
        const double start = cpuMs();
        {
            CommandInfo status;
            DeviceRegister units;
            if (units.ReadDatabase(fixture.database, status) != DatabaseRead)
                std::abort();
            DeviceEntry changed = units.at(units.FindEntry(42));
            changed.PASSWORD = "NewPass9";
            units.PutEntry(changed);
            DeviceEntry added;
            added.Number = kUnits + 1;
            added.PASSWORD = "Pass0001";
            units.PutEntry(added);
            if (units.WriteDatabase(fixture.database, "fleet.qvx", status))
                std::abort();
            benchmark::DoNotOptimize(units.count());
        }
        const double cpu = cpuMs() - start;
        report(state, cpu, statusKb("VmHWM:") - before);
    }
}

void BM_PlainReadWrite(benchmark::State &state) {
    Fixture fixture;
    for (auto _ : state) {
        fixture.reset();
        const long before = startPeak();
        const double start = cpuMs();
        {
            QFile file(fixture.database);
            if (!file.open(QIODevice::ReadOnly))
                std::abort();
            const QByteArray bytes = file.readAll();
            if (SaveWholeFile(fixture.copy, bytes))
                std::abort();
        }
        const double cpu = cpuMs() - start;
        report(state, cpu, statusKb("VmHWM:") - before);
    }
}

BENCHMARK(BM_DatabaseReadMergeSave)
    ->Name("device database, 100000 units: read, merge, save")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();
BENCHMARK(BM_PlainReadWrite)
    ->Name("device database, 100000 units: plain read and write of the same bytes")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();

} // namespace
