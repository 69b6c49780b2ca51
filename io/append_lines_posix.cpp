#include "io/append_lines.h"

#include "io/appended_file.h"
#include "io/system_reason.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QString> AppendLines(const QString &path, const QByteArray &lines) {
    const auto failure = [&path](int error) {
        return QStringLiteral("%1: %2").arg(path, SystemReason(error));
    };
    // A symbolic link in the file's folder must not send the lines somewhere else, nor a
    // neighbour's file take them in.
    QString refusal;
    const int fd = OpenOwnFileForAppending(path, refusal);
    if (fd < 0)
        return refusal;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    const off_t before = info.st_size;
    QByteArray bytes;
    // A file whose last line was cut short: the new lines start on a line of their own.
    if (before > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, before - 1) == 1 && last != '\n')
            bytes += '\n';
    }
    bytes += lines;
    // What a failed write or sync left of the new lines goes again; the file ends as it was.
    const auto fail = [&](int error) {
        if (::ftruncate(fd, before) == 0)
            ::fsync(fd);
        ::close(fd);
        return failure(error);
    };
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        written += n;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0)
        return failure(errno);
    return std::nullopt;
}
