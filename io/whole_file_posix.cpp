#include "io/whole_file.h"

#include "io/appended_file.h"
#include "io/system_reason.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

QString named(const QString &path, const QString &reason) {
    return QStringLiteral("%1: %2").arg(path, reason);
}

// A descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd &operator=(Fd &&other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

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

// A file's folder, opened once, and the file's name in it: every later step starts from the
// folder's descriptor, so a name swapped for a link on the way is never followed.
struct Place {
    Fd folder;
    QByteArray name;
};

// Opens the folder of the path (a relative one from the folder `base`). 0, or the error.
int openPlace(int base, const QByteArray &path, Place &place) {
    if (path.isEmpty())
        return ENOENT;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    place.name = path.mid(slash + 1);
    if (place.name.isEmpty() || place.name == "." || place.name == "..")
        return EISDIR;
    // O_PATH: the folder is only a place to start from; it need not be readable, only passable.
    const int fd = ::openat(base, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    place.folder.reset(fd);
    return 0;
}

// What stands at the name, held without following a link and without opening it for reading or
// writing: the open of a pipe would wait, that of a device could act.
struct Found {
    Fd handle;
    struct stat info {};
    bool exists = false;
};

// 0 (exists says whether anything stands there), or the error.
int look(const Place &place, Found &found) {
    found = Found();
    const int fd = ::openat(place.folder.get(), place.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    found.handle.reset(fd);
    if (::fstat(fd, &found.info) != 0)
        return errno;
    found.exists = true;
    return 0;
}

// The reason what stands there is no file to write or read, or nothing for a regular file.
std::optional<QString> refusalOf(const struct stat &info) {
    if (S_ISLNK(info.st_mode))
        return WholeFileTexts::symbolicLink();
    if (S_ISDIR(info.st_mode))
        return SystemReason(EISDIR);
    if (!S_ISREG(info.st_mode))
        return WholeFileTexts::notRegular();
    return std::nullopt;
}

// The user's own link to a file of his own: followed one link at a time, each from the folder it
// stands in, every link on the way his; the place and what stands there become the file's at its
// end, a regular file of his. Anything else (a link of someone else's, one that points nowhere
// or at anything but a regular file of his) keeps the refusal of the link.
std::optional<QString> followOwnLinks(Place &place, Found &found) {
    const uid_t me = ::geteuid();
    for (int hops = 0; S_ISLNK(found.info.st_mode); ++hops) {
        if (hops == 16 || found.info.st_uid != me)
            return WholeFileTexts::symbolicLink();
        // Read from the link that was looked at, not from its name once more.
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(found.handle.get(), "", target, sizeof target);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof target))
            return WholeFileTexts::symbolicLink();
        Place next;
        Found there;
        if (openPlace(place.folder.get(), QByteArray(target, n), next) != 0 || look(next, there) != 0 ||
            !there.exists)
            return WholeFileTexts::symbolicLink();
        place = std::move(next);
        found = std::move(there);
    }
    if (!S_ISREG(found.info.st_mode) || found.info.st_uid != me)
        return WholeFileTexts::symbolicLink();
    return std::nullopt;
}

QString ownerName(uid_t uid) {
    struct passwd entry {};
    struct passwd *result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    return QString::number(uid);
}

QString modeText(mode_t mode) {
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

QString anotherUsers(const struct stat &info) {
    return WholeFileTexts::anotherUsersFile(ownerName(info.st_uid), modeText(info.st_mode));
}

QString readableByOthers(const struct stat &info) {
    return WholeFileTexts::readableByOthers(ownerName(info.st_uid), modeText(info.st_mode));
}

// The process's umask, read without setting it: umask() would change it for every thread of the
// program meanwhile. When it cannot be read, the strictest.
mode_t currentUmask() {
    Fd status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (status) {
        char buffer[4096];
        const ssize_t n = ::read(status.get(), buffer, sizeof buffer - 1);
        if (n > 0) {
            buffer[n] = '\0';
            if (const char *at = std::strstr(buffer, "Umask:"))
                return static_cast<mode_t>(std::strtoul(at + 6, nullptr, 8) & 0777);
        }
    }
    return 077;
}

// Neither the user's own nor root may rename over another user's file in a sticky folder that is
// not his: the sticky folder keeps it where it is.
bool stickyKeepsItInPlace(const Place &place, const struct stat &file) {
    const uid_t me = ::geteuid();
    struct stat folder {};
    if (me == 0 || ::fstat(place.folder.get(), &folder) != 0)
        return false;
    return (folder.st_mode & S_ISVTX) && folder.st_uid != me && file.st_uid != me;
}

} // namespace

struct StagedFile::State {
    Place place;
    // The new content's file beside the old one, under its temporary name.
    Fd temporary;
    QByteArray temporaryName;
    // The mode the new file gets once written, and the refusal to tell should the folder keep
    // another user's file from being replaced after all.
    mode_t mode = 0600;
    std::optional<QString> refusalAtRename;
    // The file itself, when it is written in place; whether its old bytes can be read back.
    Fd inPlace;
    bool readable = false;
    QByteArray bytes;

    State() = default;
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    ~State() {
        if (!temporaryName.isEmpty())
            ::unlinkat(place.folder.get(), temporaryName.constData(), 0);
    }

    // Makes the temporary file beside the file, new and exclusively: nothing a neighbour made
    // under its name is taken for it. 0, or the error.
    int makeTemporary() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name =
                place.name + ".lumivane-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            const int fd = ::openat(place.folder.get(), name.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                temporary.reset(fd);
                temporaryName = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }
    void dropTemporary() {
        temporary.reset();
        if (!temporaryName.isEmpty())
            ::unlinkat(place.folder.get(), temporaryName.constData(), 0);
        temporaryName.clear();
    }

    // Opens the file that was looked at for writing in place, without following a link; what
    // is opened must be that very file.
    std::optional<QString> openInPlace(const Found &found) {
        const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        int fd = ::openat(place.folder.get(), place.name.constData(), O_RDWR | flags);
        readable = fd >= 0;
        if (fd < 0 && errno == EACCES)
            fd = ::openat(place.folder.get(), place.name.constData(), O_WRONLY | flags);
        if (fd < 0)
            return errno == ELOOP ? WholeFileTexts::symbolicLink() : SystemReason(errno);
        inPlace.reset(fd);
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            return SystemReason(errno);
        if (opened.st_dev != found.info.st_dev || opened.st_ino != found.info.st_ino) {
            inPlace.reset();
            if (const auto refusal = refusalOf(opened))
                return refusal;
            return SystemReason(EBUSY); // swapped for another file while it was looked at
        }
        return std::nullopt;
    }

    // Finds where the new content goes and makes ready for it (the temporary file, or the file to
    // write in place); new files get newMode. Nothing, or the reason.
    std::optional<QString> prepare(const QString &path, mode_t newMode, LinkRule links) {
        if (const int error = openPlace(AT_FDCWD, native(path), place))
            return SystemReason(error);
        Found found;
        if (const int error = look(place, found))
            return SystemReason(error);
        if (found.exists) {
            const auto refusal = S_ISLNK(found.info.st_mode) && links == LinkRule::ThroughOwnLink
                                     ? followOwnLinks(place, found)
                                     : refusalOf(found.info);
            if (refusal)
                return refusal;
        }
        if (!found.exists) {
            mode = newMode;
            const int error = makeTemporary();
            return error ? std::optional<QString>(SystemReason(error)) : std::nullopt;
        }
        const struct stat &old = found.info;
        const int error = makeTemporary();
        const bool noRoom = error == EACCES || error == EPERM;
        if (error && !noRoom)
            return SystemReason(error);
        if (old.st_uid != ::geteuid()) {
            // Nothing of his is kept: neither his group nor his mode, which would let him read it.
            if (error || stickyKeepsItInPlace(place, old))
                return anotherUsers(old);
            mode = S_IRUSR | S_IWUSR;
            refusalAtRename = anotherUsers(old);
            return std::nullopt;
        }
        const bool othersRead = (old.st_mode & S_IROTH) != 0;
        if (error) {
            if (othersRead)
                return readableByOthers(old);
            return openInPlace(found);
        }
        // The new file takes the place of the old one: it gets its group and its mode, but no
        // more than read and write for the owner and his group.
        mode = old.st_mode & 0660;
        struct stat made {};
        if (::fstat(temporary.get(), &made) != 0)
            return SystemReason(errno);
        if (made.st_gid != old.st_gid && ::fchown(temporary.get(), static_cast<uid_t>(-1), old.st_gid) != 0 &&
            !othersRead) {
            // A group this program cannot give: the file is written in place and keeps it. One
            // that others may read is replaced, in this program's group.
            dropTemporary();
            return openInPlace(found);
        }
        return std::nullopt;
    }
};

StagedFile::StagedFile(QString path, NewFileAccess access, LinkRule links)
    : path_(std::move(path)), access_(access), links_(links) {}

StagedFile::~StagedFile() = default;

bool StagedFile::fail(const QString &reason) {
    failure_ = named(path_, reason);
    state_.reset();
    return false;
}

bool StagedFile::stage(const QByteArray &bytes) {
    failure_.clear();
    state_.reset();
    auto state = std::make_unique<State>();
    const mode_t newMode = access_ == NewFileAccess::OwnerOnly ? mode_t(S_IRUSR | S_IWUSR)
                                                               : mode_t(0666 & ~currentUmask() & 0660);
    if (const auto refusal = state->prepare(path_, newMode, links_))
        return fail(*refusal);
    state_ = std::move(state);
    if (state_->inPlace) {
        state_->bytes = bytes;
        return true;
    }
    // Written whole and onto the disk while no one else may open it; only then does it get the
    // mode it keeps.
    const int fd = state_->temporary.get();
    if (const int error = writeAll(fd, bytes.constData(), bytes.size(), 0))
        return fail(SystemReason(error));
    if (::fsync(fd) != 0 || ::fchmod(fd, state_->mode) != 0)
        return fail(SystemReason(errno));
    if (::close(state_->temporary.release()) != 0)
        return fail(SystemReason(errno));
    return true;
}

bool StagedFile::commit() {
    if (!state_)
        return false;
    if (state_->inPlace)
        return writeInPlace();
    State &state = *state_;
    // Replaces whatever name stands there now, a link planted meanwhile included, never what a
    // link points at.
    if (::renameat(state.place.folder.get(), state.temporaryName.constData(), state.place.folder.get(),
                   state.place.name.constData()) != 0) {
        const int error = errno;
        return fail(error == EPERM && state.refusalAtRename ? *state.refusalAtRename : SystemReason(error));
    }
    state.temporaryName.clear();
    state_.reset();
    return true;
}

// The new bytes go over the old ones from the start and the file is cut to their length; should
// that fail, the old bytes go back, so the file is never left half written when it can be helped.
// The file is the one opened at the stage, whatever came to stand at its name since.
bool StagedFile::writeInPlace() {
    const int fd = state_->inPlace.get();
    const QByteArray bytes = std::move(state_->bytes);
    QByteArray old;
    if (state_->readable) {
        struct stat opened {};
        if (::fstat(fd, &opened) != 0)
            return fail(SystemReason(errno));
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
    if (error && state_->readable) {
        if (writeAll(fd, old.constData(), old.size(), 0) == 0 &&
            ::ftruncate(fd, static_cast<off_t>(old.size())) == 0)
            ::fsync(fd);
    }
    if (::close(state_->inPlace.release()) != 0 && !error)
        error = errno;
    if (error)
        return fail(SystemReason(error));
    state_.reset();
    return true;
}

std::optional<QString> RefusedTarget(const QString &path) {
    Place place;
    Found found;
    if (openPlace(AT_FDCWD, native(path), place) != 0 || look(place, found) != 0 || !found.exists)
        return std::nullopt;
    if (const auto refusal = refusalOf(found.info))
        return named(path, *refusal);
    return std::nullopt;
}

int OpenRegularForWriting(const QString &path, QString &failure, int mode) {
    StagedFile::State state;
    if (const auto refusal =
            state.prepare(path, static_cast<mode_t>(mode) & ~currentUmask() & 0660, LinkRule::Refuse)) {
        failure = named(path, *refusal);
        return -1;
    }
    const auto failed = [&](int error) {
        failure = named(path, SystemReason(error));
        return -1;
    };
    if (state.inPlace) {
        const int fd = state.inPlace.get();
        if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            return failed(errno);
        return state.inPlace.release();
    }
    // An empty file of the user's own takes the name at once; the pieces go into it as they come.
    if (::fchmod(state.temporary.get(), state.mode) != 0)
        return failed(errno);
    if (::renameat(state.place.folder.get(), state.temporaryName.constData(), state.place.folder.get(),
                   state.place.name.constData()) != 0) {
        const int error = errno;
        failure = named(path, error == EPERM && state.refusalAtRename ? *state.refusalAtRename
                                                                      : SystemReason(error));
        return -1;
    }
    state.temporaryName.clear();
    return state.temporary.release();
}

std::optional<QString> OpenRegularForWriting(const QString &path, QFile &file) {
    QString failure;
    const int fd = OpenRegularForWriting(path, failure);
    if (fd < 0)
        return failure;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return named(path, file.errorString());
    }
    return std::nullopt;
}

std::optional<QString> ProbeWritable(const QString &path) {
    // The save's own preparation, undone: the temporary file it makes is removed again, a file to
    // be written in place is only opened.
    StagedFile::State state;
    if (const auto refusal = state.prepare(path, S_IRUSR | S_IWUSR, LinkRule::Refuse))
        return named(path, *refusal);
    return std::nullopt;
}

RegularFileRead ReadRegularFile(const QString &path, LinkRule links) {
    RegularFileRead read;
    const auto failed = [&](const QString &reason, bool missing = false) {
        read.failure = named(path, reason);
        read.missing = missing;
        return read;
    };
    Place place;
    if (const int error = openPlace(AT_FDCWD, native(path), place))
        return failed(SystemReason(error), error == ENOENT);
    // O_NONBLOCK: the open of a pipe returns at once, and what was opened is looked at before a
    // byte is read.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd fd(::openat(place.folder.get(), place.name.constData(), flags));
    if (!fd && errno == ELOOP && links == LinkRule::ThroughOwnLink) {
        Found found;
        if (const int error = look(place, found))
            return failed(SystemReason(error));
        if (!found.exists)
            return failed(SystemReason(ENOENT), true);
        if (const auto refusal = followOwnLinks(place, found))
            return failed(*refusal);
        fd.reset(::openat(place.folder.get(), place.name.constData(), flags));
        struct stat opened {};
        if (fd && (::fstat(fd.get(), &opened) != 0 || opened.st_dev != found.info.st_dev ||
                   opened.st_ino != found.info.st_ino))
            return failed(WholeFileTexts::symbolicLink()); // swapped since the link was followed
    }
    if (!fd) {
        const int error = errno;
        return error == ELOOP ? failed(WholeFileTexts::symbolicLink())
                              : failed(SystemReason(error), error == ENOENT);
    }
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return failed(SystemReason(errno));
    if (const auto refusal = refusalOf(opened))
        return failed(*refusal);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(opened.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(SystemReason(errno));
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    read.bytes = std::move(bytes);
    return read;
}

int OpenOwnFileForAppending(const QString &path, QString &failure) {
    const auto failed = [&](const QString &reason) {
        failure = named(path, reason);
        return -1;
    };
    Place place;
    if (const int error = openPlace(AT_FDCWD, native(path), place))
        return failed(SystemReason(error));
    Fd fd(::openat(place.folder.get(), place.name.constData(),
                   O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd)
        return failed(SystemReason(errno));
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        return failed(SystemReason(errno));
    if (const auto refusal = refusalOf(opened))
        return failed(*refusal);
    if (opened.st_uid != ::geteuid())
        return failed(anotherUsers(opened));
    // A file of the user's own that others may read: it cannot be replaced without losing its
    // lines, so it keeps them and loses the others' rights.
    if ((opened.st_mode & 07777 & ~mode_t(0660)) != 0 && ::fchmod(fd.get(), opened.st_mode & 0660) != 0)
        return failed(SystemReason(errno));
    if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return failed(SystemReason(errno));
    return fd.release();
}
