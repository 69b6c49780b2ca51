#include "registry/file_store_lock.h"

#include "io/system_reason.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The byte locked in the database file: far past any content, so that a system that enforces
// byte-range locks (a Windows file server) never keeps a reader from the database's text.
constexpr off_t kLockedByte = off_t(1) << 40;

QString busy(const QString &who, const QString &since) {
    return QStringLiteral("База устройств занята: %1, %2").arg(who, since);
}

// The file by its name, as the window shows the database in use.
QString failure(const QString &path, int error) {
    return QStringLiteral("Ошибка сохранения файла %1: %2")
        .arg(QFileInfo(path).fileName(), SystemReason(error));
}

int tryLockByte(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockedByte;
    lock.l_len = 1;
    // Locks of the open file, not of the process: closing another descriptor of the same file
    // (reading the database inside the lock does) must not drop it.
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

} // namespace

DatabaseLock::DatabaseLock(const QString &databasePath, Timing timing)
    : path_(databasePath), timing_(timing), lockFile_(databasePath + QStringLiteral(".lock")) {
    lockFile_.setStaleLockTime(timing_.staleMs);
}

DatabaseLock::~DatabaseLock() {
    release();
}

void DatabaseLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (lockFileHeld_) {
        lockFile_.unlock();
        lockFileHeld_ = false;
    }
}

std::optional<QString> DatabaseLock::acquire() {
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + timing_.waitMs;
    if (const auto refusal = lockFile(timing_.waitMs))
        return refusal;
    if (const auto refusal = lockDatabaseFile(deadline)) {
        release();
        return refusal;
    }
    return std::nullopt;
}

std::optional<QString> DatabaseLock::lockFile(int waitMs) {
    if (lockFile_.tryLock(waitMs)) {
        lockFileHeld_ = true;
        return std::nullopt;
    }
    switch (lockFile_.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host, app;
        if (!lockFile_.getLockInfo(&pid, &host, &app))
            return busy(QStringLiteral("неизвестно кто"), QStringLiteral("время неизвестно"));
        const QString who = QStringLiteral("%1 (процесс %2, компьютер %3)")
                                .arg(app.isEmpty() ? QStringLiteral("программа") : app)
                                .arg(pid)
                                .arg(host.isEmpty() ? QStringLiteral("неизвестен") : host);
        const QDateTime since = QFileInfo(lockFile_.fileName()).lastModified();
        return busy(who, since.isValid() ? QStringLiteral("с %1").arg(since.toString("dd.MM.yyyy HH:mm:ss"))
                                         : QStringLiteral("время неизвестно"));
    }
    case QLockFile::PermissionError:
        // A folder where no file can be made: the database file's own lock is all there is.
        return std::nullopt;
    default: {
        const QFileInfo folder(QFileInfo(path_).absolutePath());
        return failure(path_, folder.isDir() ? EIO : ENOENT);
    }
    }
}

std::optional<QString> DatabaseLock::lockDatabaseFile(qint64 deadline) {
    const QByteArray name = QFile::encodeName(path_);
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            // No file yet: the first save makes it, and the lock file alone guards that. Without
            // that lock there is no way to make the file safely.
            if (error == ENOENT && lockFileHeld_)
                return std::nullopt;
            // Neither file nor lock file could be made: the folder takes no new file.
            return failure(path_, error == ENOENT ? EACCES : error);
        }
        int error = tryLockByte(fd);
        while ((error == EAGAIN || error == EACCES) && QDateTime::currentMSecsSinceEpoch() < deadline) {
            QThread::msleep(20);
            error = tryLockByte(fd);
        }
        if (error == EAGAIN || error == EACCES) {
            ::close(fd);
            return busy(QStringLiteral("другая программа (блокировка файла)"),
                        QStringLiteral("время неизвестно"));
        }
        if (error != 0) {
            // A file system without such locks: the lock file guards the save, when there is one.
            ::close(fd);
            if (lockFileHeld_)
                return std::nullopt;
            return failure(path_, error);
        }
        // The lock holds for the file that is at the path now: one that was put in place by a save
        // while this writer waited is locked anew.
        struct stat locked {
        }, current{};
        if (::fstat(fd, &locked) == 0 && ::stat(name.constData(), &current) == 0 &&
            locked.st_dev == current.st_dev && locked.st_ino == current.st_ino) {
            fd_ = fd;
            return std::nullopt;
        }
        ::close(fd);
        if (QDateTime::currentMSecsSinceEpoch() >= deadline)
            return busy(QStringLiteral("другая программа (блокировка файла)"),
                        QStringLiteral("время неизвестно"));
    }
}
