#include "registry/file_store_lock.h"

#include "io/system_reason.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The byte locked in the database file: far past any content, so that a system that enforces
// byte-range locks (a Windows file server) never keeps a reader from the database's text.
constexpr off_t kLockedByte = off_t(1) << 40;

struct flock byteLock(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockedByte;
    lock.l_len = 1;
    return lock;
}

// Locks of the open file, not of the process: closing another descriptor of the same file
// (reading the database inside the lock does) must not drop it.
int tryLockByte(int fd) {
    struct flock lock = byteLock(F_WRLCK);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

// Writers only ever take the byte for writing. A read lock on it comes from someone who could
// only open the database for reading: it keeps no writer out and is passed over.
bool heldForReading(int fd) {
    struct flock lock = byteLock(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_RDLCK;
}

// The signal that ends a wait for the byte at its time limit. Its handler does nothing and is
// installed without SA_RESTART, so the wait returns EINTR.
int timeoutSignal() {
    static const int signo = [] {
        const int chosen = SIGRTMIN + 4;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(chosen, &action, nullptr);
        return chosen;
    }();
    return signo;
}

// Waits for the byte until it is free (the holder lets go or dies) or the time is up: the kernel
// wakes the waiter as the lock is released, so writers side by side follow each other at once.
// 0, EAGAIN when the time ran out, or the system's error.
int waitLockByte(int fd, qint64 remainingMs) {
    if (remainingMs <= 0)
        return tryLockByte(fd);
    const int signo = timeoutSignal();
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signo;
    event._sigev_un._tid = ::gettid(); // sigev_notify_thread_id
    // Asked for again and again instead, where no timer can end the wait.
    const auto poll = [fd](qint64 untilMs) {
        int error = tryLockByte(fd);
        while ((error == EAGAIN || error == EACCES) && QDateTime::currentMSecsSinceEpoch() < untilMs) {
            QThread::msleep(5);
            error = tryLockByte(fd);
        }
        return error;
    };
    QElapsedTimer since;
    since.start();
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return poll(QDateTime::currentMSecsSinceEpoch() + remainingMs);
    // The timer fires at the limit and then every few milliseconds: a signal that came just before
    // the thread entered the wait is followed by another that ends it. The limit itself is the
    // clock's, not the timer's.
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(remainingMs / 1000);
    at.it_value.tv_nsec = static_cast<long>(remainingMs % 1000) * 1000000;
    at.it_interval.tv_nsec = 5 * 1000000;
    if (::timer_settime(timer, 0, &at, nullptr) != 0) {
        ::timer_delete(timer);
        return poll(QDateTime::currentMSecsSinceEpoch() + remainingMs);
    }
    sigset_t only, was;
    sigemptyset(&only);
    sigaddset(&only, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &only, &was);
    struct flock lock = byteLock(F_WRLCK);
    int error = 0;
    for (;;) {
        error = ::fcntl(fd, F_OFD_SETLKW, &lock) == 0 ? 0 : errno;
        // A signal ended the wait: the time-out's, or another's early, when the wait goes on.
        if (error != EINTR || since.elapsed() >= remainingMs)
            break;
    }
    ::timer_delete(timer);
    // A time-out that fired as the lock came must not end a later wait of this thread.
    ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
    const timespec none{};
    while (::sigtimedwait(&only, nullptr, &none) == signo) {
    }
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    return error == EINTR ? EAGAIN : error;
}

bool sameFile(int fd, const QByteArray &name) {
    struct stat locked {
    }, current{};
    return ::fstat(fd, &locked) == 0 && ::stat(name.constData(), &current) == 0 &&
           locked.st_dev == current.st_dev && locked.st_ino == current.st_ino;
}

} // namespace

void DatabaseLock::closeDatabaseFiles() {
    for (qintptr *fd : {&file_, &nextFile_})
        if (*fd >= 0) {
            ::close(static_cast<int>(*fd));
            *fd = -1;
        }
}

std::optional<QString> DatabaseLock::acquire() {
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + timing_.waitMs;
    const auto finish = [this](std::optional<QString> refusal) {
        // Without a lock file (a folder that takes no new file) the byte is all there is.
        if (!refusal && !lockFileHeld_ && file_ < 0)
            refusal = readerLocked_ ? busyByteLock() : failure(path_, unlockedReason_);
        if (refusal)
            release();
        return refusal;
    };
    for (;;) {
        // The byte first: writers of this program wait on it, each woken as the one before lets
        // go. The lock file beside it is then free, or still held for an instant by the writer
        // before (this one took the byte of the file that writer had just put in place).
        if (auto refusal = lockDatabaseFile(deadline))
            return finish(refusal);
        constexpr qint64 kInstantMs = 200;
        bool held = false;
        auto refusal = lockFile(std::min(deadline, QDateTime::currentMSecsSinceEpoch() + kInstantMs), &held);
        if (!refusal || !held || QDateTime::currentMSecsSinceEpoch() >= deadline)
            return finish(refusal);
        // Held longer: by a writer that takes the lock file before the byte (an older copy of the
        // program, a computer whose share has no byte locks, a writer that found no database
        // yet), which may be waiting for this byte. It is waited for without the byte.
        closeDatabaseFiles();
        if (auto refusal = lockFile(deadline, &held))
            return finish(refusal);
        // The byte is taken if it is free; a writer that holds it waits for this lock file, which
        // goes to it, and this writer waits on the byte behind it.
        if (!lockDatabaseFile(0))
            return finish(std::nullopt);
        closeDatabaseFiles();
        lockFile_.unlock();
        lockFileHeld_ = false;
    }
}

std::optional<QString> DatabaseLock::lockDatabaseFile(qint64 deadline) {
    const QByteArray name = QFile::encodeName(path_);
    readerLocked_ = false;
    unlockedReason_ = SystemReason(0);
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            // No file yet: the first save makes it, and the lock file alone guards that.
            if (error == ENOENT) {
                // Without that lock there is no way to make the file safely.
                unlockedReason_ = SystemReason(EACCES);
                return std::nullopt;
            }
            return failure(path_, SystemReason(error));
        }
        const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
        int error = heldForReading(fd) ? EAGAIN : waitLockByte(fd, left);
        if ((error == EAGAIN || error == EACCES) && heldForReading(fd)) {
            // A reader's lock: the lock file, which only writers can make, guards the save.
            ::close(fd);
            readerLocked_ = true;
            return std::nullopt;
        }
        if (error == EAGAIN || error == EACCES) {
            ::close(fd);
            return busyByteLock();
        }
        if (error != 0) {
            // A file system without such locks: the lock file guards the save, when there is one.
            ::close(fd);
            unlockedReason_ = SystemReason(error);
            return std::nullopt;
        }
        // The lock holds for the file that is at the path now: one that was put in place by a save
        // while this writer waited is locked anew.
        if (sameFile(fd, name)) {
            file_ = fd;
            return std::nullopt;
        }
        ::close(fd);
        if (QDateTime::currentMSecsSinceEpoch() >= deadline)
            return busyByteLock();
    }
}

void DatabaseLock::lockReplacedDatabase() {
    if (file_ < 0 || nextFile_ >= 0)
        return;
    const QByteArray name = QFile::encodeName(path_);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    // A writer that came in the instant between the rename and this lock has the byte of the new
    // file; it finds the lock file held and waits for that.
    if (tryLockByte(fd) == 0 && sameFile(fd, name)) {
        nextFile_ = fd;
        return;
    }
    ::close(fd);
}
