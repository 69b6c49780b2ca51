// The queue beside the server's registry full, a folder in its place, or held by another program,
// while the server is up: every unit reaches the registry with its rows in one transaction; what
// could be kept nowhere is a failure the outcome and the exit code show.
#include "record/command_info.h"
#include "registry/store_uri.h"
#include "tests/registry/registry_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/cli_process.h"

#include <QDir>
#include <QLockFile>
#include <QUuid>

#include <csignal>
#include <sys/resource.h>

namespace {

enum class QueueFault { Full, FolderAtItsName, LockHeld };

const char *faultName(QueueFault fault) {
    switch (fault) {
    case QueueFault::Full:
        return "full";
    case QueueFault::FolderAtItsName:
        return "folder at its name";
    case QueueFault::LockHeld:
        return "lock held";
    }
    return "?";
}

constexpr QueueFault kFaults[] = {QueueFault::Full, QueueFault::FolderAtItsName, QueueFault::LockHeld};

HistoryRow rowFor(int unit, const QString &operation) {
    HistoryRow row;
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.time = QDateTime::currentDateTimeUtc();
    row.unit = unit;
    row.serial = QString::number(unit);
    row.operation = operation;
    row.ok = true;
    row.status = QStringLiteral("Настройки записаны в устройство");
    row.osUser = QStringLiteral("engineer");
    row.host = QStringLiteral("bench");
    row.version = QStringLiteral("1.0.0");
    return row;
}

// The fault, made for the queue at path: a record of an earlier save already waits there for the
// server (its flush is what meets a full or busy queue), except where a folder stands in its place.
// The lock is held by this process, so by another one than the child's that saves.
class FaultedQueue {
public:
    FaultedQueue(QueueFault fault, const QString &path, const QString &uri) : fault_(fault) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (fault == QueueFault::FolderAtItsName) {
            EXPECT_TRUE(QDir().mkpath(path));
            return;
        }
        PendingRecord earlier;
        earlier.database = ServerIdentity(uri);
        earlier.server = earlier.database;
        earlier.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        earlier.entry = unitEntry(500);
        earlier.writtenAtMs = QDateTime::currentMSecsSinceEpoch() - 60000;
        earlier.rows.push_back(rowFor(500, QStringLiteral("write")));
        EXPECT_FALSE(PendingRegistry(path).add(earlier));
        if (fault == QueueFault::LockHeld) {
            lock_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
            lock_->setStaleLockTime(0);
            EXPECT_TRUE(lock_->tryLock(0));
        }
    }
    // In the process that saves: a write past a few bytes fails as on a full disk.
    void enterChild() const {
        if (fault_ != QueueFault::Full)
            return;
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    QueueFault fault_;
    std::unique_ptr<QLockFile> lock_;
};

enum class Operation { SaveWithRow, AppendHistory };

int outcomeCode(StoreOutcome::Result result) {
    return static_cast<int>(result);
}

TEST_F(ServerRegistry, AFullOrBusyQueueKeepsNoUnitOrRowFromAServerThatIsUp) {
    int unit = 42;
    for (const QueueFault fault : kFaults) {
        for (const Operation operation : {Operation::SaveWithRow, Operation::AppendHistory}) {
            SCOPED_TRACE(std::string(faultName(fault)) +
                         (operation == Operation::SaveWithRow ? ", save" : ", history"));
            ++unit;
            const QString queue = home_.filePath(QStringLiteral("q%1/pending.jsonl").arg(unit));
            FaultedQueue faulted(fault, queue, uri());
            const int result = inChild([&] {
                faulted.enterChild();
                ServerRegisterStore server(uri(), PendingRegistry(queue));
                if (operation == Operation::AppendHistory)
                    return outcomeCode(server.appendHistory({rowFor(unit, QStringLiteral("read"))}).result);
                DeviceRegister units;
                units.PutEntry(unitEntry(unit));
                std::vector<HistoryRow> rows{rowFor(unit, QStringLiteral("write"))};
                CommandInfo status;
                const StoreOutcome outcome =
                    server.saveWithHistory(units, rows, QStringLiteral("db"), status);
                return outcomeCode(outcome.result);
            });
            EXPECT_EQ(result, outcomeCode(StoreOutcome::Result::Saved));
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM lumivane.units WHERE number = %1").arg(unit)),
                      operation == Operation::SaveWithRow ? "1" : "0");
            EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM lumivane.history WHERE unit = %1").arg(unit)),
                      "1");
        }
    }
}

// The server refuses the unit's record and the queue cannot take it: the save says nothing was
// kept, the unit and its row stay with the caller, and what this program holds in its own file
// is not written over by the next record it sends.
TEST_F(ServerRegistry, ARefusedUnitThatNoQueueTakesIsToldAndKept) {
    int unit = 60;
    for (const QueueFault fault : {QueueFault::Full, QueueFault::FolderAtItsName}) {
        SCOPED_TRACE(faultName(fault));
        ++unit;
        const QString queue = home_.filePath(QStringLiteral("r%1/pending.jsonl").arg(unit));
        FaultedQueue faulted(fault, queue, uri());
        const int result = inChild([&] {
            faulted.enterChild();
            ServerRegisterStore server(uri(), PendingRegistry(queue));
            DeviceRegister units;
            units.PutEntry(unitEntry(unit));
            HistoryRow broken = rowFor(unit, QStringLiteral("write"));
            broken.id = QStringLiteral("not-a-uuid");
            std::vector<HistoryRow> rows{broken};
            CommandInfo status;
            const StoreOutcome saved = server.saveWithHistory(units, rows, QStringLiteral("db"), status);
            if (saved.result != StoreOutcome::Result::NotSaved || rows.size() != 1 ||
                units.changes().empty() || !saved.text.contains(QStringLiteral("очередь не записана")))
                return 10;
            // A row of a later operation: the server takes it, and the unit it refused stays
            // where this program wrote it down.
            if (!server.appendHistory({rowFor(unit, QStringLiteral("verify"))}).ok())
                return 11;
            if (fault == QueueFault::Full)
                return 0;
            for (const PendingRecord &record : PendingRegistry(queue).all())
                if (record.entry && record.entry->Number == unit)
                    return 0;
            return 12;
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM lumivane.units WHERE number = %1").arg(unit)),
                  "0");
    }
}

class ServerQueueCli : public CliOnServer<ServerRegistry> {
protected:
    // The queue, its lock and the own files of senders; the rest of the configuration stays.
    void clearQueue() const {
        const QFileInfo info(cliQueue());
        QDir folder(info.absolutePath());
        for (const QString &name : folder.entryList({info.fileName() + "*"},
                                                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (QFileInfo(folder.filePath(name)).isDir())
                QDir(folder.filePath(name)).removeRecursively();
            else
                folder.remove(name);
        }
    }
};

// The same for the command line: write and station exit 0 with every unit and row on the server.
TEST_F(ServerQueueCli, WriteAndStationSendUnitsAndRowsPastAFullOrBusyQueue) {
    const QString profile = home_.filePath("profile.ini");
    ASSERT_EQ(run({"read", "--virtual", "-o", profile}).exit, 0);
    int first = 1000;
    for (const QueueFault fault : kFaults) {
        for (const char *command : {"write", "station"}) {
            SCOPED_TRACE(std::string(faultName(fault)) + ", " + command);
            clearQueue();
            const int before = sql("SELECT count(*) FROM lumivane.history WHERE unit <> 500").toInt();
            std::optional<FaultedQueue> faulted;
            faulted.emplace(fault, cliQueue(), uri());
            QStringList args{command, profile, "--database", uri(), "--virtual"};
            if (command == QLatin1String("station"))
                args << "--count"
                     << "1"
                     << "--first-unit" << QString::number(first += 10);
            QProcess process;
            prepare(process, args);
            process.setChildProcessModifier([&faulted] { faulted->enterChild(); });
            process.start();
            const CliResult result = finish(process);
            EXPECT_EQ(result.exit, 0) << result.err.toStdString();
            // The unit's own row and its check's.
            EXPECT_EQ(sql("SELECT count(*) FROM lumivane.history WHERE unit <> 500").toInt(), before + 2)
                << result.err.toStdString();
            faulted.reset();
        }
    }
}

} // namespace
