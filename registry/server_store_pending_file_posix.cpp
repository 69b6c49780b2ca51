/*
 * Holds one descriptor for writes at given offsets and probes process ids with signal 0; create()
 * must succeed before writeAt() or resize(), which use the descriptor without checking it.
 */
#include "registry/server_store_pending_file.h"

#include "io/system_reason.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

std::optional<QString> SendingFile::create(const QString &path) {
    close();
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return SystemReason(errno);
    handle_ = fd;
    return std::nullopt;
}

std::optional<QString> SendingFile::writeAt(const QByteArray &bytes, qint64 offset) {
    const int fd = static_cast<int>(handle_);
    qsizetype written = 0;
    while (written < bytes.size()) {
        // pwrite may take only part: of 10 bytes at offset 100 with 4 taken, the next pass sends 6
        // at 104.
        const ssize_t n =
            ::pwrite(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written),
                     static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so EIO stands for it; going on could loop forever.
        if (n <= 0)
            return SystemReason(n < 0 ? errno : EIO);
        written += n;
    }
    return std::nullopt;
}

std::optional<QString> SendingFile::resize(qint64 size) {
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0)
        return SystemReason(errno);
    return std::nullopt;
}

void SendingFile::close() {
    if (handle_ != -1)
        ::close(static_cast<int>(handle_));
    handle_ = -1;
}

bool ProcessRuns(qint64 pid) {
    // EPERM means the process exists but belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
