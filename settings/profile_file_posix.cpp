#include "settings/profile.h"

#include "io/system_reason.h"
#include "io/whole_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QByteArray> ReadProfileBytes(const QString &path, QString &failure) {
    // The engineer names the file, through a link of his if he likes; but the open never waits
    // (a pipe there would hold the program) and only a regular file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        failure = QStringLiteral("%1: %2").arg(path, SystemReason(errno));
        return std::nullopt;
    }
    struct stat opened {};
    const QString refusal = ::fstat(fd, &opened) != 0  ? SystemReason(errno)
                            : S_ISDIR(opened.st_mode)  ? SystemReason(EISDIR)
                            : !S_ISREG(opened.st_mode) ? WholeFileTexts::notRegular()
                                                       : QString();
    QFile file;
    if (!refusal.isEmpty() || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failure = QStringLiteral("%1: %2").arg(path, refusal.isEmpty() ? file.errorString() : refusal);
        return std::nullopt;
    }
    // One byte past the limit is enough to know the file is too large.
    const QByteArray bytes = file.read(kMaxProfileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        failure = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return bytes;
}
