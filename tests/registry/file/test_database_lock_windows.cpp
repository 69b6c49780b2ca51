// The database file's own lock as other programs on Windows meet it: a byte locked with
// LockFileEx far past the text, shared by readers, exclusive for writers.
#include "registry/file_store_lock.h"
#include "tests/support/file_bytes.h"

#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <windows.h>

namespace {

const QByteArray kDatabase = "Quorvatex database 1.3\r\n0 records\r\n";

// Another program's handle of the database with a lock on [start, start + length).
struct HeldRange {
    HeldRange(const QString &path, DWORD access, bool exclusive, quint64 start, quint64 length) {
        file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        at.Offset = static_cast<DWORD>(start & 0xffffffff);
        at.OffsetHigh = static_cast<DWORD>(start >> 32);
        low = static_cast<DWORD>(length & 0xffffffff);
        high = static_cast<DWORD>(length >> 32);
        locked = file != INVALID_HANDLE_VALUE &&
                 LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0,
                            low, high, &at);
    }
    void letGo() {
        if (file == INVALID_HANDLE_VALUE)
            return;
        UnlockFileEx(file, 0, low, high, &at);
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    ~HeldRange() { letGo(); }
    HANDLE file;
    OVERLAPPED at{};
    DWORD low, high;
    bool locked;
};

constexpr quint64 kByte = quint64(1) << 40;

// Someone who may only read the database locks it shared, the writers' byte or the whole file:
// no writer is kept out by that, and the text stays readable to everyone.
TEST(DatabaseLockWindows, AReadersSharedLockKeepsNoWriterOut) {
    QTemporaryDir dir;
    const QString fleet = dir.filePath("fleet.qvx");
    writeBytes(fleet, kDatabase);
    for (const quint64 length : {quint64(1), ~quint64(0) - kByte}) {
        SCOPED_TRACE(length == 1 ? "the byte" : "from the byte on");
        HeldRange reader(fleet, GENERIC_READ, false, kByte, length);
        ASSERT_TRUE(reader.locked);
        DatabaseLock writer(fleet, {300, 30000});
        EXPECT_EQ(writer.acquire(), std::nullopt);
        EXPECT_EQ(readBytes(fleet), kDatabase);
        writer.release();
    }
}

// Another program holds the byte exclusively (a folder where it could make no lock file): it is
// waited for and the save refused when the wait is up, or the lock taken the moment it lets go.
TEST(DatabaseLockWindows, AByteHeldByAnotherProgramIsWaitedFor) {
    QTemporaryDir dir;
    const QString fleet = dir.filePath("fleet.qvx");
    writeBytes(fleet, kDatabase);
    {
        HeldRange other(fleet, GENERIC_READ | GENERIC_WRITE, true, kByte, 1);
        ASSERT_TRUE(other.locked);
        DatabaseLock impatient(fleet, {150, 30000});
        EXPECT_EQ(
            impatient.acquire(),
            QStringLiteral("База устройств занята: другая программа (блокировка файла), время неизвестно"));
        // Nothing of the refused writer stays: the lock file beside the database is gone too.
        EXPECT_FALSE(QFile::exists(fleet + ".lock"));
    }
    HeldRange other(fleet, GENERIC_READ | GENERIC_WRITE, true, kByte, 1);
    ASSERT_TRUE(other.locked);
    std::atomic<bool> released{false};
    std::thread holder([&] {
        QThread::msleep(300);
        released = true;
        other.letGo();
    });
    DatabaseLock waiter(fleet, {10000, 30000});
    EXPECT_EQ(waiter.acquire(), std::nullopt);
    EXPECT_TRUE(released);
    holder.join();
    // The waiter holds the lock file over its save, not the database: Windows would put no new
    // file in the place of one held open.
    QLockFile next(fleet + ".lock");
    EXPECT_FALSE(next.tryLock(0));
    HeldRange free(fleet, GENERIC_READ | GENERIC_WRITE, true, kByte, 1);
    EXPECT_TRUE(free.locked);
}

} // namespace
