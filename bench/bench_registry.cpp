// The device registry on a PostgreSQL server beside the .qvx file, in one run:
// - lumivane-cli stations at once on virtual units without the wire model (virtual time), 50
//   units each: four against the server, and 1, 4 and 8 against one shared file; units per second
//   together;
// - the export of 100,000 units from the server into a .qvx file and its companion;
// - the time the registry takes for one unit (its entry and history row), median and 99th
//   percentile, on the server and in a file of 1,000 units;
// - the registry's units per second beside pgbench doing the same transaction (the unit's upsert
//   and its history row) on the same server, in turns within one run;
// - the import of 100,000 units, with a station writing one of them meanwhile: the import's
//   time and the station's longest save.
// The server is one of the benchmark's own (initdb into a temporary folder, fsync off), so the
// figures are the program's and the server's work, not the disk's.

#include "record/command_info.h"
#include "registry/file_store.h"
#include "registry/file_store_export.h"
#include "registry/server_store.h"
#include "tests/support/postgres_server.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

PostgresServer &server() {
    PostgresServer &shared = PostgresServer::shared();
    if (!shared.running())
        std::fprintf(stderr, "PostgreSQL could not be started: %s\n",
                     qPrintable(PostgresServer::sharedFailure()));
    return shared;
}

QString freshDatabase() {
    static int counter = 0;
    const QString name = QStringLiteral("bench%1").arg(++counter);
    server().createDatabase(name);
    return name;
}

DeviceEntry entry(int number) {
    DeviceEntry e;
    e.Number = number;
    e.PASSWORD = "Pa55;w0r";
    e.PERIODWR = 30;
    e.PERIODSEND = 60;
    e.IP = "203.0.113.25";
    e.PORT = "2224";
    return e;
}

HistoryRow row(int unit) {
    HistoryRow r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.time = QDateTime::currentDateTimeUtc();
    r.unit = unit;
    r.serial = QString::number(unit);
    r.firmware = QStringLiteral("1.02");
    r.operation = QStringLiteral("station");
    r.ok = true;
    r.status = QStringLiteral("Настройки записаны в устройство");
    r.settings = QJsonObject{{"edPassword", "***"}, {"Edit1", "30"}, {"Edit2", "60"}};
    r.osUser = QStringLiteral("bench");
    r.host = QStringLiteral("bench");
    r.version = QStringLiteral("1.0.0");
    return r;
}

// Stations at once, 50 units each, into one store: the server, or one shared .qvx file.
void BM_Stations(benchmark::State &state, bool onServer, int count) {
    if (onServer && !server().running()) {
        state.SkipWithError("PostgreSQL could not be started");
        return;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    const auto cli = [&](const QStringList &args) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(home.path());
        process->start(QStringLiteral(LUMIVANE_CLI), args);
        return process;
    };
    const QString profile = home.filePath("profile.ini");
    cli({"read", "--virtual", "-o", profile})->waitForFinished(60000);
    double units = 0, seconds = 0;
    int round = 0;
    for (auto _ : state) {
        const QString database =
            onServer ? server().uri(freshDatabase()) : home.filePath(QStringLiteral("f%1.qvx").arg(++round));
        QElapsedTimer timer;
        timer.start();
        std::vector<std::unique_ptr<QProcess>> stations;
        for (int k = 1; k <= count; ++k) {
            const int first = 1000 * k;
            stations.push_back(cli({"station", profile, "--database", database, "--virtual", "--count", "50",
                                    "--first-unit", QString::number(first)}));
        }
        bool ok = true;
        for (auto &station : stations)
            ok = station->waitForFinished(300000) && station->exitCode() == 0 && ok;
        const double elapsed = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        if (!ok) {
            state.SkipWithError("a station failed");
            return;
        }
        units += 50.0 * count;
        seconds += elapsed;
    }
    state.counters["units_per_s"] = units / seconds;
}

void BM_Export100k(benchmark::State &state) {
    if (!server().running()) {
        state.SkipWithError("PostgreSQL could not be started");
        return;
    }
    const QString database = freshDatabase();
    const QString uri = server().uri(database);
    QTemporaryDir home;
    ServerRegisterStore store(uri, PendingRegistry(home.filePath("pending.jsonl")));
    if (store.connect()) {
        state.SkipWithError("no connection");
        return;
    }
    // 100,000 units as stations leave them; the fields other tools fill stay empty.
    server().psql(database,
                  "INSERT INTO lumivane.units (number, password, periodwr, periodsend, ip, port, written_at)"
                  " SELECT n, convert_to(lpad(n::text, 8, 'p'), 'LATIN1'), 30, 60,"
                  " '203.0.113.25'::bytea, '2224'::bytea, now() FROM generate_series(1, 99999) n");
    server().psql(database,
                  "INSERT INTO lumivane.units (number, password, written_at) VALUES (100000, 'x', now())");
    const QString path = home.filePath("export.qvx");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto entries = store.units(nullptr);
        QByteArray companion;
        const QByteArray text = ExportedDatabase(*entries, &companion);
        DatabaseFilesSave save(path, text, companion);
        const bool ok = save.commitDatabase() && save.commitCompanion();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!ok || entries->size() != 100000) {
            state.SkipWithError("export failed");
            return;
        }
    }
}

// One unit's entry and its history row, as a station saves them after each unit.
void BM_PerUnit(benchmark::State &state, bool onServer) {
    if (onServer && !server().running()) {
        state.SkipWithError("PostgreSQL could not be started");
        return;
    }
    QTemporaryDir home;
    std::unique_ptr<RegisterStore> store;
    if (onServer)
        store = std::make_unique<ServerRegisterStore>(server().uri(freshDatabase()),
                                                      PendingRegistry(home.filePath("pending.jsonl")));
    else
        store = std::make_unique<DatabaseFileStore>(home.filePath("units.qvx"));
    DeviceRegister units;
    CommandInfo status;
    // A registry that already holds a thousand units.
    for (int n = 1; n <= 1000; ++n)
        units.PutEntry(entry(n));
    std::vector<HistoryRow> none;
    store->saveWithHistory(units, none, "units", status);
    std::vector<double> samples;
    int next = 10000;
    for (auto _ : state) {
        units.PutEntry(entry(++next));
        std::vector<HistoryRow> rows{row(next)};
        QElapsedTimer timer;
        timer.start();
        const bool ok = store->saveWithHistory(units, rows, "units", status).ok();
        const double elapsed = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed * 1000);
        if (!ok) {
            state.SkipWithError("save failed");
            return;
        }
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// The statements with pgbench's variable and literals where the store binds its parameters; the
// highest number first, so that $1 is not taken for the start of $13.
QByteArray withValues(const char *statement, const std::vector<QByteArray> &values) {
    QByteArray text(statement);
    for (size_t i = values.size(); i > 0; --i)
        text.replace("$" + QByteArray::number(qulonglong(i)), values[i - 1]);
    return text;
}

// The registry's transaction for one unit as pgbench runs it: the store's own statements, the
// unit's number and the history row's id made by pgbench and the server, the values as literals.
QByteArray pgbenchScript() {
    const QByteArray empty = "''::bytea";
    const QByteArray now = "(extract(epoch FROM now()) * 1000)::bigint";
    return "\\set n random(100000, 2000000000)\nBEGIN;\n" +
           withValues(UnitUpsertStatement(),
                      {":n", "'\\x50613535'::bytea", empty, "30", "60", empty, empty, empty,
                       "'\\x3230332e302e3131332e3235'::bytea", "'\\x32323234'::bytea", empty, empty, now}) +
           ";\n" +
           withValues(HistoryInsertStatement(),
                      {"gen_random_uuid()", now, ":n", ":n::text", "'1.02'", "'station'", "true",
                       "'Настройки записаны в устройство'", "'{\"Edit1\": \"30\", \"Edit2\": \"60\"}'",
                       "'bench'", "'bench'", "'1.0.0'"}) +
           ";\nEND;\n";
}

// pgbench's transactions per second on the database, one client, extended protocol (parameters
// apart, as the registry sends them); 0 when it did not run.
double pgbenchTps(const QString &database, const QString &script, int transactions) {
    QProcess pgbench;
    pgbench.setProcessChannelMode(QProcess::MergedChannels);
    pgbench.start(QStringLiteral("/usr/lib/postgresql/15/bin/pgbench"),
                  {"-n", "-c", "1", "-j", "1", "-M", "extended", "-t", QString::number(transactions), "-f",
                   script, "-h", server().socketFolder(), "-U", PostgresServer::kUser, database});
    if (!pgbench.waitForFinished(300000) || pgbench.exitCode() != 0) {
        std::fprintf(stderr, "pgbench: %s\n", pgbench.readAll().constData());
        return 0;
    }
    const QString text = QString::fromUtf8(pgbench.readAll());
    const qsizetype at = text.indexOf(QLatin1String("tps = "));
    return at < 0 ? 0 : text.mid(at + 6).section(u' ', 0, 0).toDouble();
}

// The registry's saves and pgbench's transactions in turns, three rounds of 2,000 each.
void BM_RegistryBesidePgbench(benchmark::State &state) {
    if (!server().running()) {
        state.SkipWithError("PostgreSQL could not be started");
        return;
    }
    const QString database = freshDatabase();
    QTemporaryDir home;
    const QString script = home.filePath("unit.sql");
    {
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(pgbenchScript());
    }
    ServerRegisterStore store(server().uri(database), PendingRegistry(home.filePath("pending.jsonl")));
    if (store.connect()) {
        state.SkipWithError("no connection");
        return;
    }
    constexpr int kTransactions = 2000;
    std::vector<double> registry, pgbench;
    int next = 10000;
    for (auto _ : state) {
        DeviceRegister units;
        CommandInfo status;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kTransactions; ++i) {
            units.PutEntry(entry(++next));
            std::vector<HistoryRow> rows{row(next)};
            if (!store.saveWithHistory(units, rows, "units", status).ok()) {
                state.SkipWithError("save failed");
                return;
            }
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        registry.push_back(kTransactions / seconds);
        pgbench.push_back(pgbenchTps(database, script, kTransactions));
        if (pgbench.back() <= 0) {
            state.SkipWithError("pgbench did not run");
            return;
        }
    }
    std::sort(registry.begin(), registry.end());
    std::sort(pgbench.begin(), pgbench.end());
    state.counters["registry_tps"] = registry[registry.size() / 2];
    state.counters["pgbench_tps"] = pgbench[pgbench.size() / 2];
    state.counters["ratio_pct"] = 100 * registry[registry.size() / 2] / pgbench[pgbench.size() / 2];
}

// 100,000 units from a file while a station writes the first of them again and again.
void BM_Import100k(benchmark::State &state) {
    if (!server().running()) {
        state.SkipWithError("PostgreSQL could not be started");
        return;
    }
    std::vector<DeviceEntry> file;
    for (int n = 1; n <= 100000; ++n)
        file.push_back(entry(n));
    double longestWaitMs = 0;
    for (auto _ : state) {
        const QString uri = server().uri(freshDatabase());
        QTemporaryDir home;
        ServerRegisterStore importer(uri, PendingRegistry(home.filePath("a.jsonl")));
        ServerRegisterStore station(uri, PendingRegistry(home.filePath("b.jsonl")));
        if (importer.connect() || station.connect()) {
            state.SkipWithError("no connection");
            return;
        }
        std::atomic<bool> importing{true};
        std::thread writer([&] {
            while (importing) {
                DeviceRegister units;
                units.PutEntry(entry(1));
                std::vector<HistoryRow> rows{row(1)};
                CommandInfo status;
                QElapsedTimer wait;
                wait.start();
                station.saveWithHistory(units, rows, "units", status);
                longestWaitMs = std::max(longestWaitMs, wait.nsecsElapsed() / 1e6);
            }
        });
        QElapsedTimer timer;
        timer.start();
        const auto differing = importer.importUnits(file, nullptr);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        importing = false;
        writer.join();
        if (!differing) {
            state.SkipWithError("import failed");
            return;
        }
    }
    state.counters["station_wait_max_ms"] = longestWaitMs;
}

// 1, 4 and 8 stations on one registry, and on one file, side by side.
BENCHMARK_CAPTURE(BM_Stations, server_1, true, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Stations, server_4, true, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Stations, server_8, true, 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
// One file shared by 1, 4 and 8 stations: together they should go as fast as one.
BENCHMARK_CAPTURE(BM_Stations, file_1, false, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Stations, file_4, false, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Stations, file_8, false, 8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK(BM_Export100k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK_CAPTURE(BM_PerUnit, server, true)->Unit(benchmark::kMillisecond)->Iterations(500)->UseManualTime();
BENCHMARK_CAPTURE(BM_PerUnit, file, false)->Unit(benchmark::kMillisecond)->Iterations(500)->UseManualTime();
BENCHMARK(BM_RegistryBesidePgbench)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_Import100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
