#include "registry/file_store_lock.h"

#include "io/system_reason.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <windows.h>

#include <cerrno>

// The database file's own lock on Windows: the same byte, locked with LockFileEx. A lock belongs to
// the handle that took it (closing another handle of the file, as reading the database inside the
// lock does, keeps it) and goes when the handle is closed or the program ends.
//
// Windows puts no new file in the place of one that any program holds open, so a writer that will
// put one there (it holds the lock file) never holds the database open over its save: it takes the
// lock file first, then the byte only for as long as it takes to see that no writer is saving in
// place, and lets go of the file before its own save. Writers waiting for it wait on the lock file,
// without the database open. Only a writer that can make no lock file (a folder that takes no new
// file, where the save is written in place and no file is put anywhere) holds the byte over its
// save; it keeps to a lock file another writer holds, and waits for the byte of one saving in place.

namespace {

// Far past any content: Windows enforces byte-range locks, and a reader of the database's text
// must never run into this one.
constexpr qint64 kLockedByte = qint64(1) << 40;

HANDLE handleOf(qintptr file) {
    return reinterpret_cast<HANDLE>(file);
}

// Whether this user may write the database, as only a writer takes its lock: 0 or the system's
// error. A program that has it open for writing and shares it for reading only (a writer saving in
// place) is one to wait for, not a refusal.
DWORD writableDatabase(const QString &path) {
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION ? 0 : error;
    }
    CloseHandle(file);
    return 0;
}

// The lock's own handle reads only, and shares everything: a save in place that lets others read
// only still opens the file.
HANDLE openDatabase(const QString &path) {
    return CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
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

std::optional<QString> DatabaseLock::acquire() {
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + timing_.waitMs;
    const auto refuse = [this](QString refusal) {
        release();
        return std::optional<QString>(std::move(refusal));
    };
    // A lock file that another writer made where this one can make none: held while it is fresh.
    const auto heldElsewhere = [this] {
        const QFileInfo other(lockFile_.fileName());
        return other.exists() && other.lastModified().msecsTo(QDateTime::currentDateTime()) < timing_.staleMs;
    };
    for (;;) {
        bool held = false;
        if (auto refusal = lockFile(deadline, &held))
            return refuse(*refusal);
        if (lockFileHeld_) {
            // A writer saving in place finishes first; then the lock file alone guards the save.
            if (auto refusal = lockDatabaseFile(deadline))
                return refuse(*refusal);
            closeDatabaseFiles();
            return std::nullopt;
        }
        // No lock file can be made here: the byte guards the save in place.
        if (!heldElsewhere()) {
            if (auto refusal = lockDatabaseFile(deadline))
                return refuse(*refusal);
            if (file_ < 0)
                return refuse(readerLocked_ ? busyByteLock() : failure(path_, unlockedReason_));
            // A writer that took the lock file while this one took the byte goes first.
            if (!heldElsewhere())
                return std::nullopt;
            closeDatabaseFiles();
        }
        if (QDateTime::currentMSecsSinceEpoch() >= deadline)
            return refuse(busyLockFile());
        QThread::msleep(5);
    }
}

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
        // A folder in the database's place is named as one, as the save would name it.
        const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t *>(path_.utf16()));
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return failure(path_, SystemReason(EISDIR));
        DWORD error = writableDatabase(path_);
        const HANDLE file = error == 0 ? openDatabase(path_) : INVALID_HANDLE_VALUE;
        if (file == INVALID_HANDLE_VALUE) {
            if (error == 0)
                error = GetLastError();
            // No file yet: the first save makes it, and the lock file alone guards that.
            if (error == ERROR_FILE_NOT_FOUND) {
                // Without that lock there is no way to make the file safely.
                unlockedReason_ = SystemReason(EACCES);
                return std::nullopt;
            }
            return failure(path_, WindowsErrorReason(error));
        }
        const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
        error = heldForReading(file) ? ERROR_LOCK_VIOLATION : waitLockByte(file, left);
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
