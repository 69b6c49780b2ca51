#include "registry/file_store_lock.h"

#include "io/system_reason.h"

#include <QDateTime>
#include <QThread>

#include <windows.h>

// The database file's own lock on Windows: the same byte, locked with LockFileEx. A lock belongs to
// the handle that took it (closing another handle of the file, as reading the database inside the
// lock does, keeps it) and goes when the handle is closed or the program ends.

namespace {

// Far past any content: Windows enforces byte-range locks, and a reader of the database's text
// must never run into this one.
constexpr qint64 kLockedByte = qint64(1) << 40;

HANDLE handleOf(qintptr file) {
    return reinterpret_cast<HANDLE>(file);
}

// Opened for writing, as only writers may lock it, and shared in every way: readers keep reading,
// and a save may put a new file in its place while this one is held.
HANDLE openDatabase(const QString &path) {
    return CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// 0, or the system's error (ERROR_LOCK_VIOLATION while another holds it).
DWORD tryLockByte(HANDLE file, bool exclusive) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kLockedByte & 0xffffffff);
    at.OffsetHigh = static_cast<DWORD>(kLockedByte >> 32);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(file, flags, 0, 1, 0, &at) ? 0 : GetLastError();
}

void unlockByte(HANDLE file) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kLockedByte & 0xffffffff);
    at.OffsetHigh = static_cast<DWORD>(kLockedByte >> 32);
    UnlockFileEx(file, 0, 1, 0, &at);
}

bool busyError(DWORD error) {
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
}

// Writers only ever take the byte exclusively. A shared lock on it comes from someone who could
// only open the database for reading: it keeps no writer out and is passed over. Only shared
// holders let this handle share it too, and then the byte is not free.
bool heldForReading(HANDLE file) {
    if (tryLockByte(file, false) != 0)
        return false;
    unlockByte(file);
    if (tryLockByte(file, true) != 0)
        return true;
    // Free: it is taken by the wait that follows.
    unlockByte(file);
    return false;
}

// Waits for the byte until it is free or the time is up, asking again every few milliseconds: a
// lock wait that a time limit can end (an overlapped LockFileEx) is not there under Wine, where
// the tests run, and the holder lets go within milliseconds of its save. 0,
// ERROR_LOCK_VIOLATION when the time ran out, or the system's error.
DWORD waitLockByte(HANDLE file, qint64 remainingMs) {
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + remainingMs;
    DWORD error = tryLockByte(file, true);
    while (busyError(error) && QDateTime::currentMSecsSinceEpoch() < until) {
        QThread::msleep(2);
        error = tryLockByte(file, true);
    }
    return busyError(error) ? ERROR_LOCK_VIOLATION : error;
}

// The same file as the one at the path now: the volume and the file's index, as a file's
// identity on Windows.
bool sameFile(HANDLE locked, const QString &path) {
    const HANDLE current = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (current == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool same = GetFileInformationByHandle(locked, &a) && GetFileInformationByHandle(current, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(current);
    return same;
}

} // namespace

void DatabaseLock::closeDatabaseFiles() {
    for (qintptr *file : {&file_, &nextFile_})
        if (*file >= 0) {
            CloseHandle(handleOf(*file));
            *file = -1;
        }
}

std::optional<QString> DatabaseLock::lockDatabaseFile(qint64 deadline) {
    readerLocked_ = false;
    unlockedReason_ = SystemReason(0);
    for (;;) {
        const HANDLE file = openDatabase(path_);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // No file yet: the first save makes it, and the lock file alone guards that.
            if (error == ERROR_FILE_NOT_FOUND) {
                // Without that lock there is no way to make the file safely.
                unlockedReason_ = SystemReason(EACCES);
                return std::nullopt;
            }
            return failure(path_, WindowsErrorReason(error));
        }
        const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
        DWORD error = heldForReading(file) ? ERROR_LOCK_VIOLATION : waitLockByte(file, left);
        if (error == ERROR_LOCK_VIOLATION && heldForReading(file)) {
            // A reader's lock: the lock file, which only writers can make, guards the save.
            CloseHandle(file);
            readerLocked_ = true;
            return std::nullopt;
        }
        if (error == ERROR_LOCK_VIOLATION) {
            CloseHandle(file);
            return busyByteLock();
        }
        if (error != 0) {
            // A file system without such locks: the lock file guards the save, when there is one.
            CloseHandle(file);
            unlockedReason_ = WindowsErrorReason(error);
            return std::nullopt;
        }
        // The lock holds for the file that is at the path now: one that was put in place by a save
        // while this writer waited is locked anew.
        if (sameFile(file, path_)) {
            file_ = reinterpret_cast<qintptr>(file);
            return std::nullopt;
        }
        CloseHandle(file);
        if (QDateTime::currentMSecsSinceEpoch() >= deadline)
            return busyByteLock();
    }
}

void DatabaseLock::lockReplacedDatabase() {
    if (file_ < 0 || nextFile_ >= 0)
        return;
    const HANDLE file = openDatabase(path_);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // A writer that came in the instant between the rename and this lock has the byte of the new
    // file; it finds the lock file held and waits for that.
    if (tryLockByte(file, true) == 0 && sameFile(file, path_)) {
        nextFile_ = reinterpret_cast<qintptr>(file);
        return;
    }
    CloseHandle(file);
}
