// Stations side by side, as lumivane-cli runs on a depot's bench, against one registry.
#include "record/command_info.h"
#include "registry/file_store.h"
#include "registry/file_store_export.h"
#include "registry/file_store_history_lines.h"
#include "tests/registry/registry_fixture.h"
#include "tests/support/cli_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <map>
#include <set>

namespace {

using Result = CliResult;

// Joins the two bases: the registry fixture supplies the database and the process helper runs the
// command line against it. The overrides below tie them together, so each child process gets home_
// as its home and the server's password in its environment.
class Stations : public ServerRegistry, public CliProcess {
protected:
    // Four stations on one server take longer than one alone.
    Stations() { finishTimeoutMs_ = 120000; }
    // A fatal failure inside the base SetUp only leaves that function, so it has to be asked for
    // here; otherwise the test would go on without a registry.
    void SetUp() override {
        ServerRegistry::SetUp();
        if (HasFatalFailure())
            return;
        // The profile the stations write is itself read from a virtual unit, so every later run of
        // this fixture depends on this one succeeding.
        const Result read = run({"read", "--virtual", "-o", profile()});
        ASSERT_EQ(read.exit, 0) << read.err.toStdString();
    }
    QString cliHome() const override { return home_.path(); }
    // libpq takes PGPASSWORD when the address carries no password. An address with a password of
    // its own wins over it, which the wrong-password test relies on.
    QProcessEnvironment environment() const override {
        QProcessEnvironment env = CliProcess::environment();
        env.insert("PGPASSWORD", PostgresServer::kPassword);
        return env;
    }
    QString profile() const { return home_.filePath("profile.ini"); }
    // Four stations at once, 50 units each: two lines of their own, two that overlap.
    std::vector<Result> fourStations(const QString &database) const {
        // The ranges are 1000–1049, 1025–1074, 1050–1099 and 3000–3049. That makes 200 writes on
        // 150 different units, since 1025–1074 are each written twice, by two different stations.
        const std::vector<int> firsts = {1000, 1025, 1050, 3000};
        // QProcess can be neither copied nor moved, so the vector holds pointers and may grow
        // while earlier processes are running.
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int first : firsts) {
            auto process = std::make_unique<QProcess>();
            prepare(*process, {"station", profile(), "--database", database, "--virtual", "--count", "50",
                               "--first-unit", QString::number(first)});
            // Only started here, not waited for: finishing each process inside this loop would run
            // the stations one after another and test no contention at all.
            process->start();
            processes.push_back(std::move(process));
        }
        std::vector<Result> results;
        for (auto &process : processes)
            results.push_back(finish(*process));
        return results;
    }
    // How many times each unit was written by the four stations.
    static std::map<int, int> expectedWrites() {
        // Must use the same first units and count as fourStations(). For example, unit 1010 gets
        // 1, unit 1030 gets 2 (stations from 1000 and 1025), and unit 1100 has no entry.
        std::map<int, int> writes;
        for (int first : {1000, 1025, 1050, 3000})
            for (int n = first; n < first + 50; ++n)
                ++writes[n];
        return writes;
    }
};

TEST_F(Stations, FourAtOnceOnTheServerLoseAndDuplicateNothing) {
    for (const Result &result : fourStations(uri()))
        ASSERT_EQ(result.exit, 0) << result.err.toStdString();
    const std::map<int, int> writes = expectedWrites();

    auto server = store();
    const auto entries = server->units(nullptr);
    ASSERT_TRUE(entries);
    std::map<int, int> inRegistry;
    for (const DeviceEntry &e : *entries)
        ++inRegistry[e.Number];
    std::map<int, int> once;
    for (const auto &[unit, count] : writes)
        once[unit] = 1;
    EXPECT_EQ(inRegistry, once);

    const auto rows = server->history({}, nullptr);
    ASSERT_TRUE(rows);
    std::map<int, int> stationRows, verifyRows;
    for (const HistoryRow &row : *rows) {
        EXPECT_TRUE(row.ok) << row.status.toStdString();
        ++(row.operation == HistoryOperation::Station ? stationRows : verifyRows)[row.unit];
        if (row.operation == HistoryOperation::Station) {
            // Whether a password was written, and nothing a guess could be checked against.
            EXPECT_EQ(row.settings.value("edPassword").toString(), "***");
        }
    }
    EXPECT_EQ(stationRows, writes);
    EXPECT_EQ(verifyRows, writes);

    // The export is what the file store writes for these units in this order.
    const Result exported = run({"export-db", "--database", uri(), "-o", home_.filePath("export.qvx")});
    ASSERT_EQ(exported.exit, 0) << exported.err.toStdString();
    DeviceRegister units;
    for (const DeviceEntry &e : *entries)
        units.PutEntry(e);
    CommandInfo status;
    ASSERT_TRUE(DatabaseFileStore(home_.filePath("file.qvx")).save(units, "file.qvx", status).ok());
    for (const auto &[a, b] :
         {std::pair{"export.qvx", "file.qvx"}, std::pair{"export-srv.qvx", "file-srv.qvx"}}) {
        QFile x(home_.filePath(a)), y(home_.filePath(b));
        ASSERT_TRUE(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
        EXPECT_EQ(x.readAll(), y.readAll()) << a;
    }
}

// The same bench on a shared .qvx file: the file store's lock keeps every unit once, and its
// history file gets every row.
TEST_F(Stations, FourAtOnceOnAFileLoseAndDuplicateNothing) {
    const QString path = home_.filePath("fleet.qvx");
    for (const Result &result : fourStations(path))
        ASSERT_EQ(result.exit, 0) << result.err.toStdString();
    const std::map<int, int> writes = expectedWrites();
    DeviceRegister units;
    CommandInfo status;
    ASSERT_EQ(units.ReadDatabase(path, status), DatabaseRead);
    // Overlapping units count once: 100 units from 1000 to 1099 and 50 from 3000 make 150.
    EXPECT_EQ(size_t(units.count()), writes.size());
    const auto rows = ReadHistoryFile(HistoryPath(path), {});
    ASSERT_TRUE(rows);
    std::map<int, int> stationRows;
    for (const HistoryRow &row : *rows)
        if (row.operation == HistoryOperation::Station)
            ++stationRows[row.unit];
    EXPECT_EQ(stationRows, writes);
    // 200 writes, each leaving a station row and a verify row, repeated units included.
    EXPECT_EQ(rows->size(), 2 * 200u);
}

// The server goes away in the middle of a station and comes back: the units written meanwhile are
// told as queued, and reach the registry with their history once it is back.
TEST_F(Stations, ServerStoppedInTheMiddleLosesNothing) {
    QProcess station;
    // Without a count the line runs in real time until Ctrl+C.
    prepare(station, {"station", profile(), "--database", uri(), "--virtual", "--first-unit", "500"});
    station.start();
    ASSERT_TRUE(station.waitForStarted());
    QByteArray out;
    const auto waitForLines = [&](int lines) {
        while (out.count('\n') < lines && station.state() == QProcess::Running) {
            station.waitForReadyRead(20000);
            out += station.readAllStandardOutput();
        }
        return out.count('\n') >= lines;
    };
    ASSERT_TRUE(waitForLines(3));
    ASSERT_FALSE(PostgresServer::shared().stop());
    const int downFrom = out.count('\n');
    ASSERT_TRUE(waitForLines(downFrom + 3));
    ASSERT_FALSE(PostgresServer::shared().start());
    const int upFrom = out.count('\n');
    ASSERT_TRUE(waitForLines(upFrom + 3));
    ::kill(static_cast<pid_t>(station.processId()), SIGINT);
    ASSERT_TRUE(station.waitForFinished(60000));
    out += station.readAllStandardOutput();
    EXPECT_EQ(station.exitCode(), 1); // units were not entered when they were written

    // Every unit the station wrote, queued or not, is in the registry, each with its rows.
    std::set<int> written;
    int queued = 0;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 4)
            continue;
        written.insert(fields[0].toInt());
        if (fields[3].contains("не внесено в базу: сервер недоступен, запись сохранена и будет отправлена"))
            ++queued;
    }
    EXPECT_GE(queued, 1);
    auto server = store();
    const auto entries = server->units(nullptr);
    ASSERT_TRUE(entries);
    std::set<int> registered;
    for (const DeviceEntry &e : *entries)
        registered.insert(e.Number);
    EXPECT_EQ(registered, written);
    const auto rows = server->history({}, nullptr);
    std::map<int, int> stationRows;
    for (const HistoryRow &row : *rows)
        if (row.operation == HistoryOperation::Station)
            ++stationRows[row.unit];
    for (int unit : written)
        EXPECT_EQ(stationRows[unit], 1) << unit;
    EXPECT_TRUE(PendingRegistry(home_.filePath("config/lumivane/registry-pending.jsonl")).all().empty());
}

TEST_F(Stations, WrongPasswordIsExitThreeAndNeverPrinted) {
    // The password stands in the address itself, so it is used in place of the right one from the
    // environment.
    const QString wrong = QStringLiteral("postgresql://%1:Wr0ngSecret@/%2?host=%3")
                              .arg(PostgresServer::kUser, database_, PostgresServer::shared().socketFolder());
    // Each command that reaches the server has its own path to the message, so each is tried, and
    // both of its output streams are searched for the password.
    for (const QStringList &args :
         {QStringList{"station", profile(), "--database", wrong, "--virtual", "--count", "1", "--json"},
          QStringList{"history", "--database", wrong},
          QStringList{"export-db", "--database", wrong, "-o", "x.qvx"},
          QStringList{"write", profile(), "--virtual", "--database", wrong}}) {
        const Result result = run(args);
        EXPECT_EQ(result.exit, 3) << args.first().toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String("password authentication failed")))
            << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QLatin1String("Wr0ngSecret")));
        EXPECT_FALSE(result.out.contains("Wr0ngSecret"));
    }
}

TEST_F(Stations, HistoryCommandListsAUnitsOperations) {
    // Writes units 77 and 78; the filter on 77 below must leave only the station row and the
    // verify row of the first.
    ASSERT_EQ(
        run({"station", profile(), "--database", uri(), "--virtual", "--count", "2", "--first-unit", "77"})
            .exit,
        0);
    // Adds a read row under the virtual unit's own number, 90042, which the JSON query below asks
    // for.
    ASSERT_EQ(run({"read", "--virtual", "--database", uri(), "-o", home_.filePath("r.ini")}).exit, 0);
    const Result table = run({"history", "--database", uri(), "--unit", "77"});
    ASSERT_EQ(table.exit, 0) << table.err.toStdString();
    const QList<QByteArray> lines = table.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("\t00077\t00077\t1.02\tstation\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("\tverify\t"));
    const Result json = run({"history", "--database", uri(), "--unit", "90042", "--json"});
    const QJsonArray rows = QJsonDocument::fromJson(json.out).object().value("history").toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value("operation").toString(), "read");
    // With no row to show the output is empty, without so much as a heading.
    EXPECT_EQ(run({"history", "--database", uri(), "--since", "2999-01-01"}).out, QByteArray());
}

} // namespace

namespace {

// export-db and import-db over the store interface: a file exports as it always did, and a file as
// the target of an import is refused with the same text and code.
TEST_F(Stations, ExportFromAFileAndTheRefusedImportIntoOne) {
    const QString fleet = home_.filePath("fleet.qvx");
    DeviceRegister units;
    DeviceEntry e;
    e.Number = 17;
    e.PASSWORD = "Pass0017";
    units.PutEntry(e);
    CommandInfo status;
    ASSERT_TRUE(OpenRegisterStore(fleet)->save(units, "fleet.qvx", status).ok());

    const Result exported =
        run({"export-db", "--database", home_.filePath("fleet"), "-o", home_.filePath("copy")});
    ASSERT_EQ(exported.exit, 0) << exported.err.toStdString();
    EXPECT_EQ(exported.err.trimmed(),
              QStringLiteral("Выгружено устройств: 1 в %1").arg(home_.filePath("copy.qvx")));
    for (const auto &[a, b] :
         {std::pair{"copy.qvx", "fleet.qvx"}, std::pair{"copy-srv.qvx", "fleet-srv.qvx"}}) {
        QFile x(home_.filePath(a)), y(home_.filePath(b));
        ASSERT_TRUE(x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly));
        EXPECT_EQ(x.readAll(), y.readAll()) << a;
    }

    // The name as it was given, without the extension the store adds.
    const QString gone = home_.filePath("gone");
    const Result missing = run({"export-db", "--database", gone, "-o", home_.filePath("none")});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_EQ(missing.err.trimmed(),
              QStringLiteral("База не выгружена: %1: Ошибка открытия файла").arg(gone));
    EXPECT_FALSE(QFile::exists(home_.filePath("none.qvx")));

    const Result imported = run({"import-db", home_.filePath("copy.qvx"), "--database", fleet});
    EXPECT_EQ(imported.exit, 2);
    EXPECT_EQ(imported.err.trimmed(),
              QStringLiteral("import-db загружает файл в базу на сервере: --database postgresql://..."));
}

} // namespace

namespace {

using FileStations = CliTest;

// A station told to stop (SIGTERM, as a service manager stops it) before the units it was given
// are all there has not done its batch: exit 1 and "ok": false. Without a count, stopping is how a
// station ends. Either way the report holds every unit the station finished, row by row.
TEST_F(FileStations, StoppedBeforeItsCountIsNotDone) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    const struct {
        const char *name;
        QStringList count;
        int exit;
    } cases[] = {
        {"with a count", {"--count", "100000"}, 1},
        {"without a count", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString report = file(QStringLiteral("report-%1.csv").arg(c.exit));
        QProcess process;
        prepare(process, QStringList{"station", file("profile.ini"), "--database", file("fleet.qvx"),
                                     "--virtual", "--json", "--report", report} +
                             c.count);
        process.start();
        ASSERT_TRUE(process.waitForStarted());
        // Two units done, as the report shows.
        for (int i = 0; i < 600 && QFile(report).size() >= 0; ++i) {
            QFile f(report);
            if (f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= 3)
                break;
            QThread::msleep(50);
        }
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        const Result stopped = finish(process);
        EXPECT_EQ(stopped.exit, c.exit) << stopped.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(stopped.out).object();
        EXPECT_EQ(json.value("ok").toBool(), c.exit == 0);
        EXPECT_EQ(json.value("exit").toInt(), c.exit);
        const QJsonArray units = json.value("units").toArray();
        EXPECT_GE(units.size(), 2);
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        ASSERT_EQ(lines.size(), units.size() + 2); // the header, the rows, nothing after the last line end
        EXPECT_TRUE(lines.first().startsWith("\xEF\xBB\xBF"));
        for (qsizetype i = 0; i < units.size(); ++i)
            EXPECT_TRUE(lines[i + 1].startsWith(
                '"' + QByteArray::number(units[i].toObject().value("unit").toInt()) + "\";"))
                << lines[i + 1].constData();
        EXPECT_TRUE(lines.last().isEmpty());
    }
}

// A station whose history rows cannot be written (a folder stands at the history's name) enters
// its units but does not end with 0.
TEST_F(FileStations, HistoryRowsNotWrittenFailTheStation) {
    ASSERT_EQ(run({"read", "--virtual", "-o", file("profile.ini")}).exit, 0);
    ASSERT_TRUE(QDir().mkpath(file("fleet-history.jsonl")));
    const Result result =
        run({"station", file("profile.ini"), "--database", file("fleet.qvx"), "--virtual", "--count", "3"});
    EXPECT_EQ(result.exit, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("История не записана: ")) << result.err.toStdString();
    DeviceRegister units;
    CommandInfo status;
    ASSERT_EQ(units.ReadDatabase(file("fleet.qvx"), status), DatabaseRead);
    EXPECT_EQ(units.count(), 3);
}

} // namespace
