#include "registry/server_store_pending.h"
#include "tests/registry/queue/pending_records.h"
#include "tests/support/file_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
