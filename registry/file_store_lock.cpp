#include "registry/file_store_lock.h"

#include "io/system_reason.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace {

QString busy(const QString &who, const QString &since) {
    return QStringLiteral("База устройств занята: %1, %2").arg(who, since);
}

} // namespace

QString DatabaseLock::busyByteLock() {
    return busy(QStringLiteral("другая программа (блокировка файла)"), QStringLiteral("время неизвестно"));
}

// The file by its name, as the window shows the database in use.
QString DatabaseLock::failure(const QString &path, const QString &reason) {
    return QStringLiteral("Ошибка сохранения файла %1: %2").arg(QFileInfo(path).fileName(), reason);
}

DatabaseLock::DatabaseLock(const QString &databasePath, Timing timing)
    : path_(databasePath), timing_(timing), lockFile_(databasePath + QStringLiteral(".lock")) {
    lockFile_.setStaleLockTime(timing_.staleMs);
}

DatabaseLock::~DatabaseLock() {
    release();
}

void DatabaseLock::release() {
    // The lock file goes first: a writer woken by the byte finds it free.
    if (lockFileHeld_) {
        lockFile_.unlock();
        lockFileHeld_ = false;
    }
    closeDatabaseFiles();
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

std::optional<QString> DatabaseLock::lockFile(qint64 deadline, bool *held) {
    *held = false;
    // Asked for often at first (the writer before lets go within milliseconds), then less often;
    // QLockFile's own wait sleeps ever longer, up to seconds past the moment the file is free.
    for (unsigned long pauseMs = 2;; pauseMs = std::min<unsigned long>(pauseMs * 2, 50)) {
        if (lockFile_.tryLock(0)) {
            lockFileHeld_ = true;
            return std::nullopt;
        }
        const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
        if (lockFile_.error() != QLockFile::LockFailedError || left <= 0)
            break;
        QThread::msleep(std::min<unsigned long>(pauseMs, static_cast<unsigned long>(left)));
    }
    switch (lockFile_.error()) {
    case QLockFile::LockFailedError: {
        *held = true;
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
        return failure(path_, SystemReason(folder.isDir() ? EIO : ENOENT));
    }
    }
}
