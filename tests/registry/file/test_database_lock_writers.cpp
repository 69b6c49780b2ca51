// Writers of one database side by side, in threads of one program (each with its own lock on the
// file, as separate programs have) and in programs of their own: the file's lock and the lock file
// keep them apart on every system the program runs on.
#include "record/command_info.h"
#include "record/config_record.h"
#include "registry/device_database.h"
#include "registry/device_register.h"
#include "registry/file_store_lock.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scripted_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QByteArray kHeader = "Quorvatex database 1.3\r\n";

// One run of the command line: it opens the database and enters the one unit it wrote.
std::optional<QString> writeUnit(const QString &database, int number) {
    ConfigRecord record;
    CommandInfo status;
    ScriptedPrompts prompts;
    DeviceDatabase db{record, status, prompts};
    db.setLockTiming({20000, 30000});
    db.setRememberedDatabase(database);
    db.OpenLastClick();
    record.showUnitNumber(number);
    record.setText(Field::edPassword, QStringLiteral("pw%1").arg(number));
    record.setText(Field::Edit1, "10");
    record.setText(Field::Edit2, "300");
    record.setText(Field::ip, "10.20.30.40");
    record.setText(Field::port, "2225");
    return db.recordUnitCallback()();
}

constexpr int kWriters = 4, kUnits = 8;

int unitOf(int writer, int run) {
    return 1000 * (writer + 1) + run;
}

// Every unit of every writer reached the database and its companion, and the history holds one
// row for each.
void expectEveryUnit(const QTemporaryDir &dir) {
    CommandInfo status;
    DeviceRegister units;
    ASSERT_EQ(units.ReadDatabase(dir.filePath("fleet.qvx"), status), DatabaseRead);
    EXPECT_EQ(units.count(), kWriters * kUnits);
    for (int w = 0; w < kWriters; ++w)
        for (int u = 0; u < kUnits; ++u)
            EXPECT_GE(units.FindEntry(unitOf(w, u)), 0) << unitOf(w, u);
    EXPECT_EQ(readBytes(dir.filePath("fleet-srv.qvx")), units.CompanionBytes());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"fleet-history.jsonl", "fleet-srv.qvx", "fleet.qvx"}));
    EXPECT_EQ(readBytes(dir.filePath("fleet-history.jsonl")).count('\n'), kWriters * kUnits);
}

TEST(DatabaseLockWriters, ManyWritersAtOnceLoseNoUnit) {
    QTemporaryDir dir;
    const QString fleet = dir.filePath("fleet.qvx");
    writeBytes(fleet, kHeader + "0 records\r\n");
    std::atomic<int> refused{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int u = 0; u < kUnits; ++u)
                if (const auto failure = writeUnit(fleet, unitOf(w, u))) {
                    ADD_FAILURE() << "unit " << unitOf(w, u) << ": " << failure->toStdString();
                    ++refused;
                }
        });
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(refused, 0);
    expectEveryUnit(dir);
}

const char kWriterTask[] = "LUMIVANE_TEST_WRITER";

// One writer of the test below, in a process of its own: "<database>|<writer>" in the environment.
TEST(DatabaseLockWriters, WriterProcess) {
    const QString task = qEnvironmentVariable(kWriterTask);
    if (task.isEmpty())
        GTEST_SKIP() << "a writer of ManyProcessesWritingAtOnceLoseNoUnit";
    const QString database = task.section(u'|', 0, 0);
    const int writer = task.section(u'|', 1).toInt();
    for (int u = 0; u < kUnits; ++u)
        if (const auto failure = writeUnit(database, unitOf(writer, u)))
            ADD_FAILURE() << "unit " << unitOf(writer, u) << ": " << failure->toStdString();
}

// The same writers as separate programs, this test executable run once for each.
TEST(DatabaseLockWriters, ManyProcessesWritingAtOnceLoseNoUnit) {
    if (qEnvironmentVariableIsSet(kWriterTask))
        GTEST_SKIP();
    QString self;
    {
        int argc = 1;
        char name[] = "tests_registry_file";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        self = QCoreApplication::applicationFilePath();
    }
    QTemporaryDir dir;
    const QString fleet = dir.filePath("fleet.qvx");
    writeBytes(fleet, kHeader + "0 records\r\n");
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        auto writer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kWriterTask), QStringLiteral("%1|%2").arg(fleet).arg(w));
        writer->setProcessEnvironment(environment);
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(self, {"--gtest_filter=DatabaseLockWriters.WriterProcess"});
        writers.push_back(std::move(writer));
    }
    for (int w = 0; w < kWriters; ++w) {
        QProcess &writer = *writers[static_cast<std::size_t>(w)];
        ASSERT_TRUE(writer.waitForFinished(300000)) << "writer " << w;
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit) << "writer " << w;
        EXPECT_EQ(writer.exitCode(), 0) << "writer " << w << ":\n"
                                        << writer.readAllStandardOutput().toStdString();
    }
    expectEveryUnit(dir);
}

// A holder keeps the lock a while in its own way; a waiter that waits long enough gets it only once
// the holder let go, and one that waits less is refused, naming the holder.
TEST(DatabaseLockWriters, AWaiterGetsTheLockOnlyOnceTheHolderLetsGo) {
    QTemporaryDir dir;
    const QString fleet = dir.filePath("fleet.qvx");
    writeBytes(fleet, kHeader + "0 records\r\n");
    // Each takes its lock and gives back what lets it go.
    using Hold = std::function<std::function<void()>()>;
    const struct {
        const char *name;
        Hold hold;
        const char *refusal; // what the waiter that gives up is told
    } cases[] = {
        {"a writer of this program",
         [&] {
             auto lock = std::make_shared<DatabaseLock>(fleet);
             EXPECT_EQ(lock->acquire(), std::nullopt);
             return [lock] { lock->release(); };
         },
         "База устройств занята: "},
        {"an older copy: the lock file alone",
         [&] {
             auto lock = std::make_shared<QLockFile>(fleet + ".lock");
             EXPECT_TRUE(lock->tryLock(0));
             return [lock] { lock->unlock(); };
         },
         "(процесс "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            const std::function<void()> letGo = c.hold();
            DatabaseLock impatient(fleet, {150, 30000});
            const auto refusal = impatient.acquire();
            ASSERT_TRUE(refusal.has_value());
            EXPECT_TRUE(refusal->contains(QString::fromUtf8(c.refusal))) << refusal->toStdString();
            letGo();
        }
        std::atomic<bool> released{false};
        std::function<void()> letGo = c.hold();
        std::thread holder([&] {
            QThread::msleep(300);
            released = true;
            letGo();
        });
        DatabaseLock waiter(fleet, {10000, 30000});
        EXPECT_EQ(waiter.acquire(), std::nullopt);
        EXPECT_TRUE(released);
        holder.join();
        waiter.release();
    }
}

} // namespace
