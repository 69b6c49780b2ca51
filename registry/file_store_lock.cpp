#include "registry/file_store_lock.h"

#include "io/system_reason.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace {

QString busy(const QString &who, const QString &since) {
    return QCoreApplication::translate("DatabaseLock", "База устройств занята: %1, %2").arg(who, since);
}

} // namespace

QString DatabaseLock::busyByteLock() {
    return busy(QCoreApplication::translate("DatabaseLock", "другая программа (блокировка файла)"),
                QCoreApplication::translate("DatabaseLock", "время неизвестно"));
}

// The file by its name, as the window shows the database in use.
QString DatabaseLock::failure(const QString &path, const QString &reason) {
    return QCoreApplication::translate("DatabaseLock", "Ошибка сохранения файла %1: %2")
        .arg(QFileInfo(path).fileName(), reason);
}

QString DatabaseLock::busyLockFile() const {
    qint64 pid = 0;
    QString host, app;
    if (!lockFile_.getLockInfo(&pid, &host, &app))
        return busy(QCoreApplication::translate("DatabaseLock", "неизвестно кто"),
                    QCoreApplication::translate("DatabaseLock", "время неизвестно"));
    const QString who =
        QCoreApplication::translate("DatabaseLock", "%1 (процесс %2, компьютер %3)")
            .arg(app.isEmpty() ? QCoreApplication::translate("DatabaseLock", "программа") : app)
            .arg(pid)
            .arg(host.isEmpty() ? QCoreApplication::translate("DatabaseLock", "неизвестен") : host);
    const QDateTime since = QFileInfo(lockFile_.fileName()).lastModified();
    return busy(
        who,
        since.isValid()
            ? QCoreApplication::translate("DatabaseLock", "с %1").arg(since.toString("dd.MM.yyyy HH:mm:ss"))
            : QCoreApplication::translate("DatabaseLock", "время неизвестно"));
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
    case QLockFile::LockFailedError:
        *held = true;
        return busyLockFile();
    case QLockFile::PermissionError:
        // A folder where no file can be made: the database file's own lock is all there is.
        return std::nullopt;
    default: {
        const QFileInfo folder(QFileInfo(path_).absolutePath());
        return failure(path_, SystemReason(folder.isDir() ? EIO : ENOENT));
    }
    }
}
