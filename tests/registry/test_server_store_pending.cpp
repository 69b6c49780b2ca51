#include "registry/server_store_pending.h"
#include "tests/support/file_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

PendingRecord record(const QString &database, int unit) {
    PendingRecord r;
    r.database = database;
    DeviceEntry entry;
    entry.Number = unit;
    entry.PASSWORD = "pa\xe9;word"; // 8-bit and ";" travel byte for byte
    entry.IP = "203.0.113.25";
    r.entry = entry;
    r.writtenAtMs = 1700000000000 + unit;
    HistoryRow row;
    row.id = QStringLiteral("row-%1").arg(unit);
    row.time = QDateTime::fromMSecsSinceEpoch(r.writtenAtMs, Qt::UTC);
    row.unit = unit;
    row.operation = QStringLiteral("station");
    r.rows.push_back(row);
    return r;
}

std::vector<int> units(const std::vector<PendingRecord> &records) {
    std::vector<int> numbers;
    for (const PendingRecord &r : records)
        numbers.push_back(r.entry ? r.entry->Number : -1);
    return numbers;
}

TEST(PendingRegistry, KeepsRecordsByteForByteForTheOwnerOnly) {
    QTemporaryDir dir;
    PendingRegistry pending(dir.filePath("p/pending.jsonl"));
    ASSERT_FALSE(pending.add(record("a", 1)));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(pending.path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const auto all = pending.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].entry, record("a", 1).entry);
    EXPECT_EQ(all[0].writtenAtMs, record("a", 1).writtenAtMs);
    EXPECT_EQ(all[0].rows, record("a", 1).rows);
}

// Records go in the order they came; the first that the server does not take stops the rest of
// its database (a unit's later write must not overtake an earlier one), other databases wait.
TEST(PendingRegistry, FlushSendsInOrderAndStopsAtTheFirstRefusal) {
    struct Case {
        int refuseUnit; // 0: none
        std::vector<int> sent;
        std::vector<int> left;
    };
    for (const Case &c : std::vector<Case>{{0, {1, 3, 4}, {2}}, {3, {1}, {2, 3, 4}}, {1, {}, {1, 2, 3, 4}}}) {
        QTemporaryDir dir;
        PendingRegistry pending(dir.filePath("pending.jsonl"));
        for (const auto &[database, unit] :
             std::vector<std::pair<QString, int>>{{"a", 1}, {"b", 2}, {"a", 3}, {"a", 4}})
            ASSERT_FALSE(pending.add(record(database, unit)));
        std::vector<int> sent;
        int count = -1;
        ASSERT_FALSE(pending.flush(
            "a",
            [&](const PendingRecord &r) {
                if (r.entry->Number == c.refuseUnit)
                    return false;
                sent.push_back(r.entry->Number);
                return true;
            },
            &count));
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(count, int(c.sent.size()));
        EXPECT_EQ(units(pending.all()), c.left);
    }
}

TEST(PendingRegistry, IsGoneOnceEverythingIsSent) {
    QTemporaryDir dir;
    PendingRegistry pending(dir.filePath("pending.jsonl"));
    ASSERT_FALSE(pending.add(record("a", 1)));
    EXPECT_TRUE(pending.hasRecordsFor("a"));
    EXPECT_FALSE(pending.hasRecordsFor("b"));
    ASSERT_FALSE(pending.flush("a", [](const PendingRecord &) { return true; }));
    EXPECT_FALSE(QFile::exists(pending.path()));
}

// A crash or a full disk may cut the last record short: the next record starts on a line of its
// own, so neither it nor any whole record before it is lost when the file is read or flushed.
TEST(PendingRegistry, ARecordAddedAfterACutLineIsKept) {
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.jsonl");
    {
        PendingRegistry pending(whole);
        ASSERT_FALSE(pending.add(record("a", 1)));
        ASSERT_FALSE(pending.add(record("a", 2)));
    }
    const QByteArray bytes = readBytes(whole);
    const qsizetype lastStart = bytes.indexOf('\n') + 1;
    for (qsizetype cut = lastStart; cut <= bytes.size(); ++cut) {
        const QString path = dir.filePath(QStringLiteral("cut-%1.jsonl").arg(cut));
        writeBytes(path, bytes.left(cut));
        PendingRegistry pending(path);
        ASSERT_FALSE(pending.add(record("a", 3)));
        std::vector<int> expected{1};
        if (cut >= bytes.size() - 1) // the second record whole (its line end may be what was cut)
            expected.push_back(2);
        expected.push_back(3);
        EXPECT_EQ(units(pending.all()), expected) << "cut at " << cut;
        std::vector<int> sent;
        ASSERT_FALSE(pending.flush("a", [&](const PendingRecord &r) {
            sent.push_back(r.entry->Number);
            return r.entry->Number != 3; // the file is written again without the records sent
        }));
        EXPECT_EQ(sent, expected) << "cut at " << cut;
        EXPECT_EQ(units(pending.all()), std::vector<int>{3}) << "cut at " << cut;
    }
}

// Stations of one user side by side queue into one file while another flushes it.
TEST(PendingRegistry, WritersAndAFlusherAtOnceLoseNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pending.jsonl");
    constexpr int kWriters = 4, kRecords = 25;
    std::vector<int> sent;
    std::mutex sentMutex;
    std::atomic<bool> done{false};
    std::thread flusher([&] {
        PendingRegistry pending(path);
        while (!done) {
            pending.flush("a", [&](const PendingRecord &r) {
                std::lock_guard<std::mutex> lock(sentMutex);
                sent.push_back(r.entry->Number);
                return true;
            });
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            PendingRegistry pending(path);
            for (int i = 0; i < kRecords; ++i)
                EXPECT_FALSE(pending.add(record("a", w * 100 + i)));
        });
    for (auto &t : writers)
        t.join();
    done = true;
    flusher.join();
    PendingRegistry(path).flush("a", [&](const PendingRecord &r) {
        sent.push_back(r.entry->Number);
        return true;
    });
    std::sort(sent.begin(), sent.end());
    std::vector<int> expected;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kRecords; ++i)
            expected.push_back(w * 100 + i);
    EXPECT_EQ(sent, expected);
}

// A delivery that waits for its server holds no lock meanwhile: another station of the same user
// queues its unit at once, and another flush is not held up either.
TEST(PendingRegistry, ADeliveryThatWaitsHoldsNoLock) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pending.jsonl");
    ASSERT_FALSE(PendingRegistry(path).add(record("a", 1)));
    std::promise<void> otherDone;
    std::future<void> otherDoneFuture = otherDone.get_future();
    std::optional<QString> otherFailure = QStringLiteral("not run");
    std::thread flusher([&] {
        PendingRegistry(path).flush("a", [&](const PendingRecord &) {
            // The server keeps this delivery waiting until the other station is done.
            std::thread other([&] {
                otherFailure = PendingRegistry(path).add(record("a", 2));
                otherDone.set_value();
            });
            const bool done = otherDoneFuture.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            other.join();
            return done;
        });
    });
    flusher.join();
    EXPECT_FALSE(otherFailure) << otherFailure->toStdString();
    // The record sent left the file, the one added meanwhile stays.
    EXPECT_EQ(units(PendingRegistry(path).all()), std::vector<int>{2});
}

// What a program killed while it waited for its server left in its own file goes into the queue
// with the next program that connects; the file of a program still sending is left to it.
TEST(PendingRegistry, WhatAKilledProgramWasSendingIsTakenIntoTheQueue) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pending.jsonl");
    const pid_t killed = ::fork();
    if (killed == 0) {
        PendingRegistry pending(path);
        if (pending.beginSending({record("a", 1)}))
            ::_exit(1);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));

    PendingRegistry running(path);
    ASSERT_FALSE(running.beginSending({record("a", 2), record("a", 3)}));
    std::vector<int> waiting = units(PendingRegistry(path).all());
    std::sort(waiting.begin(), waiting.end());
    EXPECT_EQ(waiting, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(PendingRegistry(path).queued().empty());

    PendingRegistry next(path);
    next.adoptLeftovers();
    EXPECT_EQ(units(next.queued()), std::vector<int>{1});
    // The running program's server took its first record; the other goes into the queue.
    ASSERT_FALSE(running.endSending(1));
    EXPECT_EQ(units(PendingRegistry(path).all()), (std::vector<int>{1, 3}));
    ASSERT_FALSE(next.flush("a", [](const PendingRecord &) { return true; }));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
