// A unit written while its .qvx could not be saved is kept in the user's queue of the file store,
// and the next save of the same database (under any spelling of its path) puts it in.
#include "record/command_info.h"
#include "registry/file_store.h"
#include "registry/file_store_history_lines.h"
#include "registry/file_store_lock.h"
#include "registry/server_store_pending.h"
#include "tests/support/cli_process.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

class FileStoreQueue : public CliTest {
protected:
    QString queue() const { return file("config/lumivane/database-pending.jsonl"); }
    std::vector<int32_t> unitsIn(const QString &database) const {
        DeviceRegister units;
        CommandInfo status;
        std::vector<int32_t> numbers;
        if (units.ReadDatabase(database, status) != DatabaseRead)
            return numbers;
        for (const DeviceEntry &entry : units.entries())
            numbers.push_back(entry.Number);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

TEST_F(FileStoreQueue, AUnitWrittenWhileTheDatabaseIsLockedWaitsForTheNextSave) {
    const QString profile = file("profile.ini");
    ASSERT_EQ(run({"read", "--virtual", "-o", profile}).exit, 0);
    const QString database = file("fleet.qvx");
    {
        // Another writer holds the database past the write's wait.
        DatabaseLock held(database);
        ASSERT_FALSE(held.acquire());
        const CliResult written = run({"write", profile, "--database", database, "--virtual"});
        EXPECT_EQ(written.exit, 1) << written.err.toStdString();
        EXPECT_TRUE(
            written.err.contains(QStringLiteral("Устройства 90042 не внесены в базу fleet.qvx: они ждут "
                                                "в очереди %1")
                                     .arg(queue())))
            << written.err.toStdString();
        const std::vector<PendingRecord> waiting = PendingRegistry(queue()).queued();
        ASSERT_EQ(waiting.size(), 1u);
        ASSERT_TRUE(waiting[0].entry);
        EXPECT_EQ(waiting[0].entry->Number, 90042);
        EXPECT_EQ(waiting[0].database, QFileInfo(home_.path()).canonicalFilePath() + "/fleet.qvx");
        // The unit's own row and its check's go with it.
        EXPECT_EQ(waiting[0].rows.size(), 2u);
    }
    // The next run on the same database, named another way, with the lock free: both units in the
    // file, their rows in its history, the queue empty.
    const QString otherSpelling = file("sub/../fleet.qvx");
    ASSERT_TRUE(QDir().mkpath(file("sub")));
    const CliResult station = run({"station", profile, "--database", otherSpelling, "--virtual", "--count",
                                   "1", "--first-unit", "90100"});
    EXPECT_EQ(station.exit, 0) << station.err.toStdString();
    EXPECT_EQ(unitsIn(database), (std::vector<int32_t>{90042, 90100}));
    EXPECT_TRUE(PendingRegistry(queue()).queued().empty());
    QFile history(HistoryPath(database));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_EQ(history.readAll().count('\n'), 4);
}

// A save that still fails leaves the queue as it was, and a database of another name never takes
// what waits for this one.
TEST_F(FileStoreQueue, OnlyASaveOfTheSameDatabaseThatWorksEmptiesTheQueue) {
    const QString database = file("fleet.qvx");
    PendingRecord waiting;
    waiting.database = DatabaseFileStore::QueueKey(database);
    waiting.id = QStringLiteral("w1");
    DeviceEntry entry;
    entry.Number = 90007;
    entry.PASSWORD = "Pa55;w0r";
    waiting.entry = entry;
    waiting.writtenAtMs = QDateTime::currentMSecsSinceEpoch() - 1000;
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", file("config").toUtf8());
    ASSERT_EQ(DatabaseFileStore::QueuePath(), queue());
    ASSERT_FALSE(PendingRegistry(queue()).add(waiting));

    DeviceRegister units;
    CommandInfo status;
    DeviceEntry other = entry;
    other.Number = 90008;
    units.PutEntry(other);
    EXPECT_TRUE(DatabaseFileStore(file("other.qvx")).save(units, "other.qvx", status).ok());
    EXPECT_EQ(unitsIn(file("other.qvx")), (std::vector<int32_t>{90008}));
    EXPECT_EQ(PendingRegistry(queue()).queued().size(), 1u);
    {
        DatabaseLock held(database);
        ASSERT_FALSE(held.acquire());
        EXPECT_EQ(DatabaseFileStore(database, {200, 30000}).save(units, "fleet.qvx", status).result,
                  StoreOutcome::Result::NotLocked);
        EXPECT_EQ(PendingRegistry(queue()).queued().size(), 1u);
    }
    EXPECT_TRUE(DatabaseFileStore(database).save(units, "fleet.qvx", status).ok());
    EXPECT_EQ(unitsIn(database), (std::vector<int32_t>{90007, 90008}));
    EXPECT_TRUE(PendingRegistry(queue()).queued().empty());
}

} // namespace
