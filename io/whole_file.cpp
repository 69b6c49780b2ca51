#include "io/whole_file.h"

#include "io/system_reason.h"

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

// What stands at the path, not following a link: nothing when it may be written (no file, or a
// regular file), otherwise the reason it is refused.
std::optional<QString> refusalAt(const QByteArray &path, struct stat *found = nullptr) {
    struct stat here {};
    if (::lstat(path.constData(), &here) != 0)
        return std::nullopt;
    if (found)
        *found = here;
    if (S_ISLNK(here.st_mode))
        return WholeFileTexts::symbolicLink();
    if (S_ISDIR(here.st_mode))
        return SystemReason(EISDIR);
    if (!S_ISREG(here.st_mode))
        return WholeFileTexts::notRegular();
    return std::nullopt;
}

// A link the user made to a file of his own: the link and the file it points at are both his, and
// the file is a regular one. Its target then, else nothing.
std::optional<QString> ownLinkTarget(const QString &path, const struct stat &link) {
    const uid_t me = ::geteuid();
    if (link.st_uid != me)
        return std::nullopt;
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return std::nullopt; // points nowhere: the save would create a file wherever it points
    struct stat file {};
    if (::lstat(native(target).constData(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != me)
        return std::nullopt;
    return target;
}

} // namespace

namespace WholeFileTexts {
QString symbolicLink() {
    return QStringLiteral("на месте файла символическая ссылка, через ссылку файл не записывается");
}
QString notRegular() {
    return QStringLiteral("это не обычный файл (устройство, канал или сокет)");
}
} // namespace WholeFileTexts

StagedFile::StagedFile(QString path, NewFileAccess access, LinkRule links)
    : path_(std::move(path)), access_(access), links_(links) {}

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
    target_ = path_;
    struct stat here {};
    if (const auto refusal = refusalAt(native(path_), &here)) {
        const auto target = S_ISLNK(here.st_mode) && links_ == LinkRule::ThroughOwnLink
                                ? ownLinkTarget(path_, here)
                                : std::nullopt;
        if (!target) {
            failure_ = QStringLiteral("%1: %2").arg(path_, *refusal);
            return false;
        }
        target_ = *target;
    }
    struct stat existing {};
    const bool exists = ::lstat(native(target_).constData(), &existing) == 0;

    // QSaveFile would resolve a link; there is none at target_ (checked above), and the rename at
    // the commit replaces whatever name stands there, a link planted meanwhile included.
    file_ = std::make_unique<QSaveFile>(target_);
    errno = 0;
    if (!file_->open(QIODevice::WriteOnly)) {
        const int error = errno;
        const QString reason = reasonOf(error, *file_);
        file_.reset();
        // No right to make a temporary file beside it: a file that can be written is written in
        // place. Any other failure (a full disk, say) is told as it is.
        if ((error == EACCES || error == EPERM) && exists && S_ISREG(existing.st_mode)) {
            const int fd = ::open(native(target_).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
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
    // Never through a link, nor into anything but a regular file, whatever came to stand there
    // since the stage.
    const QByteArray name = native(target_);
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const bool readable = fd >= 0;
    if (!readable && errno != ELOOP)
        fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ELOOP) {
        failure_ = QStringLiteral("%1: %2").arg(path_, WholeFileTexts::symbolicLink());
        return false;
    }
    if (fd < 0)
        return fail(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        failure_ = QStringLiteral("%1: %2").arg(path_, WholeFileTexts::notRegular());
        return false;
    }
    QByteArray old;
    if (readable) {
        old.resize(static_cast<qsizetype>(opened.st_size));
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

std::optional<QString> SaveWholeFile(const QString &path, const QByteArray &bytes, NewFileAccess access,
                                     LinkRule links) {
    StagedFile file(path, access, links);
    if (file.stage(bytes) && file.commit())
        return std::nullopt;
    return file.failure();
}

std::optional<QString> RefusedTarget(const QString &path) {
    if (const auto refusal = refusalAt(native(path)))
        return QStringLiteral("%1: %2").arg(path, *refusal);
    return std::nullopt;
}

int OpenRegularForWriting(const QString &path, QString &failure, int mode) {
    if (const auto refused = RefusedTarget(path)) {
        failure = *refused;
        return -1;
    }
    // O_NOFOLLOW: a link planted after the look above is not followed either; O_NONBLOCK keeps a
    // pipe put there from hanging the open, and the type is checked once more on what was opened.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                          static_cast<mode_t>(mode));
    if (fd < 0) {
        const int error = errno;
        failure = QStringLiteral("%1: %2").arg(path, error == ELOOP ? WholeFileTexts::symbolicLink()
                                                                    : SystemReason(error));
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        failure = QStringLiteral("%1: %2").arg(path, WholeFileTexts::notRegular());
        return -1;
    }
    // Cut only now that the file is known to be a regular one reached without a link.
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        failure = QStringLiteral("%1: %2").arg(path, SystemReason(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QString> ProbeWritable(const QString &path) {
    if (const auto refused = RefusedTarget(path))
        return refused;
    const QFileInfo info(path);
    if (info.exists()) {
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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
