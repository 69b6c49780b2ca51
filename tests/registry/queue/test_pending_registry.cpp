#include "registry/server_store_pending.h"
#include "tests/registry/queue/pending_records.h"
#include "tests/support/file_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <future>
#include <thread>

namespace {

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

// The files of programs that were sending: one whose program runs nowhere any more is taken into
// the queue by the next program, this program's own stays its own.
TEST(PendingRegistry, AGoneProgramsSendingFileIsTakenIntoTheQueue) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pending.jsonl");
    {
        PendingRegistry sending(path);
        ASSERT_FALSE(sending.beginSending({record("a", 1), record("a", 2)}));
        // The send that follows holds its own records only: the file is cut to them.
        ASSERT_FALSE(sending.beginSending({record("a", 3)}));
        std::vector<int> waiting = units(PendingRegistry(path).all());
        std::sort(waiting.begin(), waiting.end());
        EXPECT_EQ(waiting, (std::vector<int>{3}));
        ASSERT_FALSE(sending.endSending(0));
        EXPECT_EQ(units(PendingRegistry(path).queued()), std::vector<int>{3});
    }
    // What a program that is gone left: its file names a process that runs nowhere.
    const QStringList files = QDir(dir.path()).entryList({"pending.jsonl.sending-*"}, QDir::Files);
    EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
    PendingRegistry writer(path);
    ASSERT_FALSE(writer.beginSending({record("a", 4)}));
    const QStringList own = QDir(dir.path()).entryList({"pending.jsonl.sending-*"}, QDir::Files);
    ASSERT_EQ(own.size(), 1);
    const QString gone = QString(own[0]).replace(QRegularExpression(QStringLiteral("-[0-9]+-([0-9]+)$")),
                                                 QStringLiteral("-2147483000-\\1"));
    ASSERT_NE(gone, own[0]);
    writeBytes(dir.filePath(gone), readBytes(dir.filePath(own[0])));

    PendingRegistry next(path);
    next.adoptLeftovers();
    std::vector<int> queued = units(next.queued());
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<int>{3, 4})) << "the gone program's, not the running one's";
    EXPECT_FALSE(QFile::exists(dir.filePath(gone)));
    EXPECT_TRUE(QFile::exists(dir.filePath(own[0])));
}

} // namespace
