#include "files/whole_file.h"

#include "files/system_reason.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

// Writes all bytes at the offset, through interruptions and short writes. 0, or the error.
int writeAll(int fd, const char *data, qint64 size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

// The reason of a failed Qt file call: the system's error when there is one.
QString reasonOf(int error, const QFileDevice &file) {
    if (error != 0)
        return SystemReason(error);
    return file.errorString();
}

} // namespace

StagedFile::StagedFile(QString path, NewFileAccess access) : path_(std::move(path)), access_(access) {}

StagedFile::~StagedFile() {
    if (file_)
        file_->cancelWriting();
}

bool StagedFile::fail(int error) {
    failure_ = QStringLiteral("%1: %2").arg(path_, SystemReason(error));
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
    inPlace_ = false;
    return false;
}

bool StagedFile::stage(const QByteArray &bytes) {
    failure_.clear();
    inPlace_ = false;
    if (path_.isEmpty())
        return fail(ENOENT);
    const QFileInfo info(path_);
    if (info.isDir())
        return fail(EISDIR);
    struct stat existing {};
    const bool exists = ::stat(native(path_).constData(), &existing) == 0;

    file_ = std::make_unique<QSaveFile>(path_);
    errno = 0;
    if (!file_->open(QIODevice::WriteOnly)) {
        const int error = errno;
        const QString reason = reasonOf(error, *file_);
        file_.reset();
        // No right to make a temporary file beside it: a file that can be written is written in
        // place. Any other failure (a full disk, say) is told as it is.
        if ((error == EACCES || error == EPERM) && exists && S_ISREG(existing.st_mode)) {
            const int fd = ::open(native(path_).constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                bytes_ = bytes;
                inPlace_ = true;
                return true;
            }
        }
        failure_ = QStringLiteral("%1: %2").arg(path_, reason);
        return false;
    }
    const int fd = file_->handle();
    if (exists) {
        // The new file takes the place of the old one: it gets its mode and its group.
        if (::fchmod(fd, existing.st_mode & 07777) != 0)
            return fail(errno);
        struct stat made {};
        if (::fstat(fd, &made) != 0)
            return fail(errno);
        if (made.st_gid != existing.st_gid && ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            file_->cancelWriting();
            file_.reset();
            bytes_ = bytes;
            inPlace_ = true;
            return true;
        }
    } else if (access_ == NewFileAccess::OwnerOnly && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        return fail(errno);
    }
    // Written past Qt's buffer, so that every failure is seen with the system's reason (a failed
    // flush does not always fail QSaveFile::commit()).
    if (const int error = writeAll(fd, bytes.constData(), bytes.size(), 0))
        return fail(error);
    if (::fsync(fd) != 0)
        return fail(errno);
    return true;
}

bool StagedFile::commit() {
    if (inPlace_) {
        inPlace_ = false;
        return writeInPlace();
    }
    if (!file_)
        return false;
    errno = 0;
    const bool committed = file_->commit();
    const int error = errno;
    if (!committed) {
        failure_ = QStringLiteral("%1: %2").arg(path_, reasonOf(error, *file_));
        file_.reset();
        return false;
    }
    file_.reset();
    return true;
}

// The new bytes go over the old ones from the start and the file is cut to their length; should
// that fail, the old bytes go back, so the file is never left half written when it can be helped.
bool StagedFile::writeInPlace() {
    const QByteArray bytes = std::move(bytes_);
    bytes_.clear();
    int fd = ::open(native(path_).constData(), O_RDWR | O_CLOEXEC);
    const bool readable = fd >= 0;
    if (!readable)
        fd = ::open(native(path_).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    QByteArray old;
    if (readable) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            old.resize(static_cast<qsizetype>(st.st_size));
            qsizetype got = 0;
            while (got < old.size()) {
                const ssize_t n = ::pread(fd, old.data() + got, static_cast<size_t>(old.size() - got), got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += n;
            }
            old.truncate(got);
        }
    }
    int error = writeAll(fd, bytes.constData(), bytes.size(), 0);
    if (!error && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (error && readable) {
        if (writeAll(fd, old.constData(), old.size(), 0) == 0 &&
            ::ftruncate(fd, static_cast<off_t>(old.size())) == 0)
            ::fsync(fd);
    }
    ::close(fd);
    return error ? fail(error) : true;
}

std::optional<QString> SaveWholeFile(const QString &path, const QByteArray &bytes, NewFileAccess access) {
    StagedFile file(path, access);
    if (file.stage(bytes) && file.commit())
        return std::nullopt;
    return file.failure();
}

std::optional<QString> ProbeWritable(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("%1: %2").arg(path, SystemReason(EISDIR));
    if (info.exists()) {
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return QStringLiteral("%1: %2").arg(path, SystemReason(errno));
        ::close(fd);
        return std::nullopt;
    }
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.lumivane-probe-XXXXXX"));
    errno = 0;
    if (!probe.open()) {
        const int error = errno;
        return QStringLiteral("%1: %2").arg(path, reasonOf(error, probe));
    }
    return std::nullopt;
}
