#include "io/whole_file.h"

#include "io/appended_file.h"
#include "io/system_reason.h"
#include "io/write_faults_windows.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <utility>
#include <vector>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

// Windows keeps no owner and mode bits but an owner and an access list. What the other form does
// with a uid, this one does with the owner's SID: a file another account owns is never written
// into, so that his access list does not come along with the new content; it is replaced by a
// file of the user's own where the folder lets him, and refused where it does not. A file kept for
// the owner alone gets an access list of its own for the user alone, not the folder's.
//
// A reparse point (a symbolic link, a junction) stands for the link of the other form: it is
// looked at itself (FILE_FLAG_OPEN_REPARSE_POINT) and refused where a link would be.

namespace {

QString named(const QString &path, const QString &reason) {
    return QStringLiteral("%1: %2").arg(path, reason);
}

std::wstring wide(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString lastReason() {
    return WindowsErrorReason(GetLastError());
}

// A handle that closes itself.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(Handle &&other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle &operator=(Handle &&other) noexcept {
        reset(std::exchange(other.h_, INVALID_HANDLE_VALUE));
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return h_; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr)
            CloseHandle(h_);
        h_ = h;
    }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The user this program runs as, and the owner new files of his get (an administrator's may be
// the Administrators group).
struct Account {
    std::vector<BYTE> user;
    std::vector<BYTE> defaultOwner;
};

std::vector<BYTE> tokenPart(HANDLE token, TOKEN_INFORMATION_CLASS part) {
    DWORD size = 0;
    GetTokenInformation(token, part, nullptr, 0, &size);
    std::vector<BYTE> bytes(size);
    if (size == 0 || !GetTokenInformation(token, part, bytes.data(), size, &size))
        return {};
    return bytes;
}

const Account &account() {
    static const Account me = [] {
        Account a;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return a;
        a.user = tokenPart(token, TokenUser);
        a.defaultOwner = tokenPart(token, TokenOwner);
        CloseHandle(token);
        return a;
    }();
    return me;
}

PSID userSid() {
    const Account &a = account();
    return a.user.empty() ? nullptr
                          : reinterpret_cast<TOKEN_USER *>(const_cast<BYTE *>(a.user.data()))->User.Sid;
}

PSID defaultOwnerSid() {
    const Account &a = account();
    return a.defaultOwner.empty()
               ? nullptr
               : reinterpret_cast<TOKEN_OWNER *>(const_cast<BYTE *>(a.defaultOwner.data()))->Owner;
}

QString accountName(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256;
    DWORD domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        const QString user = QString::fromWCharArray(name);
        return domainSize > 0 ? QString::fromWCharArray(domain) + u'\\' + user : user;
    }
    wchar_t *text = nullptr;
    if (ConvertSidToStringSidW(sid, &text)) {
        const QString s = QString::fromWCharArray(text);
        LocalFree(text);
        return s;
    }
    return QStringLiteral("?");
}

// Whose the file behind the handle is: empty when it is the user's own (or the system does not
// say: a file system without owners), otherwise the owner's name.
QString foreignOwner(HANDLE h) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return QString();
    QString name;
    const PSID me = userSid();
    const PSID mine = defaultOwnerSid();
    if (owner && me && !EqualSid(owner, me) && !(mine && EqualSid(owner, mine)))
        name = accountName(owner);
    LocalFree(descriptor);
    return name;
}

// An access list for the user alone, not inherited from the folder: for the files that hold
// every unit's password.
class OwnerOnlySecurity {
public:
    OwnerOnlySecurity() {
        const PSID me = userSid();
        if (!me)
            return;
        EXPLICIT_ACCESS_W entry{};
        entry.grfAccessPermissions = GENERIC_ALL;
        entry.grfAccessMode = SET_ACCESS;
        entry.grfInheritance = NO_INHERITANCE;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
        entry.Trustee.ptstrName = static_cast<LPWSTR>(me);
        if (SetEntriesInAclW(1, &entry, nullptr, &acl_) != ERROR_SUCCESS)
            return;
        if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl_, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return;
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
        ready_ = true;
    }
    ~OwnerOnlySecurity() {
        if (acl_)
            LocalFree(acl_);
    }
    OwnerOnlySecurity(const OwnerOnlySecurity &) = delete;
    OwnerOnlySecurity &operator=(const OwnerOnlySecurity &) = delete;
    SECURITY_ATTRIBUTES *attributes() { return ready_ ? &attributes_ : nullptr; }
    bool ready() const { return ready_; }

private:
    PACL acl_ = nullptr;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ready_ = false;
};

// What stands at the name, looked at itself, never at what a reparse point leads to, and not
// opened for reading or writing.
struct Found {
    Handle handle;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD type = FILE_TYPE_UNKNOWN;
    bool exists = false;
};

bool noSuchFile(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// ERROR_SUCCESS (exists says whether anything stands there), or the failure's code.
DWORD look(const std::wstring &path, Found &found, DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT) {
    found = Found();
    // Backup semantics: a folder is opened too, so that it can be named as one.
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, ShareAll, nullptr,
                           OPEN_EXISTING, flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    found.handle.reset(h);
    found.type = GetFileType(h);
    if (found.type == FILE_TYPE_DISK && !GetFileInformationByHandle(h, &found.info))
        return GetLastError();
    found.exists = true;
    return ERROR_SUCCESS;
}

std::optional<QString> refusalOf(const Found &found) {
    if (found.type != FILE_TYPE_DISK)
        return WholeFileTexts::notRegular(); // a device (NUL, COM1) or a pipe
    if (found.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return WholeFileTexts::symbolicLink();
    if (found.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return SystemReason(EISDIR);
    return std::nullopt;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The user's own link to a file of his own: what it leads to, looked at through the link, must
// be a regular file of his, and the link his too. The path of that file, or the refusal.
std::optional<QString> followOwnLink(std::wstring &path, Found &found) {
    if (!foreignOwner(found.handle.get()).isEmpty())
        return WholeFileTexts::symbolicLink();
    Found end;
    if (look(path, end, 0) != ERROR_SUCCESS || !end.exists || refusalOf(end) ||
        !foreignOwner(end.handle.get()).isEmpty())
        return WholeFileTexts::symbolicLink();
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleW(end.handle.get(), buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    if (n == 0 || n >= MAX_PATH * 4)
        return WholeFileTexts::symbolicLink();
    path.assign(buffer, n);
    found = std::move(end);
    return std::nullopt;
}

// Writes all bytes from the handle's position. Nothing, or the reason.
std::optional<QString> writeAll(HANDLE h, const char *data, qint64 size) {
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(WriteFaults::room(std::min<qint64>(size, 1 << 24)));
        DWORD written = 0;
        if (piece == 0)
            return WindowsErrorReason(ERROR_DISK_FULL);
        if (!WriteFile(h, data, piece, &written, nullptr))
            return lastReason();
        if (written == 0)
            return SystemReason(EIO);
        data += written;
        size -= written;
    }
    return std::nullopt;
}

std::optional<QString> seekAndCut(HANDLE h, qint64 size) {
    LARGE_INTEGER at;
    at.QuadPart = size;
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h))
        return lastReason();
    return std::nullopt;
}

std::optional<QString> rewind(HANDLE h) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN))
        return lastReason();
    return std::nullopt;
}

std::optional<QString> readAll(HANDLE h, QByteArray &bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                break;
            return WindowsErrorReason(error);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return std::nullopt;
}

// A C runtime descriptor over the handle, for callers that write through one; it owns the handle
// from then on. -1 when none could be made (the handle is then closed).
int descriptorOf(Handle &h, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.get()), flags | _O_BINARY);
    if (fd >= 0)
        h.release();
    return fd;
}

} // namespace

namespace WriteFaults {
namespace {
thread_local qint64 left = -1;
}
void failWritesAfter(qint64 budget) {
    left = budget;
}
qint64 room(qint64 size) {
    if (left < 0)
        return size;
    const qint64 granted = std::min(size, left);
    left -= granted;
    return granted;
}
} // namespace WriteFaults

struct StagedFile::State {
    std::wstring path;
    // The new content's file beside the old one, under its temporary name.
    Handle temporary;
    std::wstring temporaryName;
    // ReplaceFileW keeps the old file's attributes and access list; a rename gives the new file
    // its own (the folder's, or the owner-only one).
    bool keepOld = false;
    std::optional<QString> refusalAtRename;
    // The file itself, when it is written in place; its identity as it was looked at.
    Handle inPlace;
    bool readable = false;
    QByteArray bytes;

    State() = default;
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    ~State() { dropTemporary(); }

    void dropTemporary() {
        temporary.reset();
        if (!temporaryName.empty())
            DeleteFileW(temporaryName.c_str());
        temporaryName.clear();
    }

    // Makes the temporary file beside the file, new and exclusively; it may be renamed while open.
    // Nothing, or the code of the failure (0 with a reason in why).
    DWORD makeTemporary(NewFileAccess access) {
        OwnerOnlySecurity ownerOnly;
        SECURITY_ATTRIBUTES *security = access == NewFileAccess::OwnerOnly ? ownerOnly.attributes() : nullptr;
        if (access == NewFileAccess::OwnerOnly && !security)
            return ERROR_ACCESS_DENIED; // never a password file readable by the folder's readers
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring name =
                path + L".lumivane-" +
                QString::number(QRandomGenerator::global()->generate(), 36).toStdWString();
            HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, security,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                temporary.reset(h);
                temporaryName = name;
                return ERROR_SUCCESS;
            }
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                return error;
        }
        return ERROR_FILE_EXISTS;
    }

    std::optional<QString> openInPlace(const Found &found) {
        const DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, flags, nullptr);
        readable = h != INVALID_HANDLE_VALUE;
        if (!readable && GetLastError() == ERROR_ACCESS_DENIED)
            h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags,
                            nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return lastReason();
        inPlace.reset(h);
        BY_HANDLE_FILE_INFORMATION opened{};
        if (!GetFileInformationByHandle(h, &opened))
            return lastReason();
        if (!sameFile(opened, found.info)) {
            inPlace.reset();
            return SystemReason(EBUSY); // swapped for another file while it was looked at
        }
        return std::nullopt;
    }

    std::optional<QString> prepare(const QString &name, NewFileAccess access, LinkRule links) {
        if (name.isEmpty())
            return SystemReason(ENOENT);
        if (name.endsWith(u'/') || name.endsWith(u'\\'))
            return SystemReason(EISDIR);
        // Whole: ReplaceFileW cannot put a file in place under a name relative to the current folder.
        path = wide(QFileInfo(name).absoluteFilePath());
        Found found;
        if (const DWORD error = look(path, found))
            return WindowsErrorReason(error);
        if (found.exists) {
            const bool link = found.type == FILE_TYPE_DISK &&
                              (found.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            const auto refusal =
                link && links == LinkRule::ThroughOwnLink ? followOwnLink(path, found) : refusalOf(found);
            if (refusal)
                return refusal;
        }
        const DWORD error = makeTemporary(access);
        const bool noRoom = error == ERROR_ACCESS_DENIED;
        if (error != ERROR_SUCCESS && (!noRoom || !found.exists))
            return WindowsErrorReason(error);
        if (!found.exists)
            return std::nullopt;
        const QString owner = foreignOwner(found.handle.get());
        if (!owner.isEmpty()) {
            // Nothing of his is kept: his access list would let him read it.
            if (error != ERROR_SUCCESS)
                return WholeFileTexts::anotherAccountsFile(owner);
            refusalAtRename = WholeFileTexts::anotherAccountsFile(owner);
            return std::nullopt;
        }
        if (error != ERROR_SUCCESS) {
            if (access == NewFileAccess::OwnerOnly)
                return WindowsErrorReason(error);
            return openInPlace(found);
        }
        keepOld = access == NewFileAccess::Default;
        return std::nullopt;
    }

    // Puts the written temporary file in the file's place. Nothing, or the reason.
    std::optional<QString> putInPlace() {
        temporary.reset();
        // A reader of the old file (another program with the database open, a virus scanner, the
        // search indexer) makes the replace fail for as long as it holds its handle, mostly a few
        // milliseconds: try again for about a second before the save is given up.
        std::optional<QString> refusal;
        for (int attempt = 0; attempt < 200; ++attempt) {
            DWORD error = ERROR_SUCCESS;
            refusal = replaceOnce(error);
            const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                              (error == ERROR_ACCESS_DENIED && !refusalAtRename);
            if (!refusal || !held)
                break;
            Sleep(5);
        }
        return refusal;
    }

    std::optional<QString> replaceOnce(DWORD &error) {
        BOOL done = FALSE;
        if (keepOld) {
            done = ReplaceFileW(path.c_str(), temporaryName.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                nullptr, nullptr);
            error = done ? ERROR_SUCCESS : GetLastError();
            // The file went away since it was looked at: the new one takes its name.
            if (!done && error == ERROR_FILE_NOT_FOUND)
                keepOld = false;
        }
        if (!keepOld && !done) {
            done = MoveFileExW(temporaryName.c_str(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            error = done ? ERROR_SUCCESS : GetLastError();
        }
        if (!done)
            return error == ERROR_ACCESS_DENIED && refusalAtRename ? *refusalAtRename
                                                                   : WindowsErrorReason(error);
        temporaryName.clear();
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
    if (const auto refusal = state->prepare(path_, access_, links_))
        return fail(*refusal);
    state_ = std::move(state);
    if (state_->inPlace) {
        state_->bytes = bytes;
        return true;
    }
    // Written whole and onto the disk before anyone sees it at the name.
    const HANDLE h = state_->temporary.get();
    if (const auto failure = writeAll(h, bytes.constData(), bytes.size()))
        return fail(*failure);
    if (!FlushFileBuffers(h))
        return fail(lastReason());
    return true;
}

bool StagedFile::commit() {
    if (!state_)
        return false;
    if (state_->inPlace)
        return writeInPlace();
    if (const auto failure = state_->putInPlace())
        return fail(*failure);
    state_.reset();
    return true;
}

// The new bytes go over the old ones and the file is cut to their length; should that fail, the
// old bytes go back.
bool StagedFile::writeInPlace() {
    const HANDLE h = state_->inPlace.get();
    const QByteArray bytes = std::move(state_->bytes);
    QByteArray old;
    if (state_->readable) {
        if (const auto failure = readAll(h, old))
            return fail(*failure);
    }
    std::optional<QString> failure = rewind(h);
    if (!failure)
        failure = writeAll(h, bytes.constData(), bytes.size());
    if (!failure)
        failure = seekAndCut(h, bytes.size());
    if (!failure && !FlushFileBuffers(h))
        failure = lastReason();
    if (failure && state_->readable) {
        if (!rewind(h) && !writeAll(h, old.constData(), old.size()) && !seekAndCut(h, old.size()))
            FlushFileBuffers(h);
    }
    state_->inPlace.reset();
    if (failure)
        return fail(*failure);
    state_.reset();
    return true;
}

std::optional<QString> RefusedTarget(const QString &path) {
    Found found;
    if (path.isEmpty() || look(wide(path), found) != ERROR_SUCCESS || !found.exists)
        return std::nullopt;
    if (const auto refusal = refusalOf(found))
        return named(path, *refusal);
    return std::nullopt;
}

int OpenRegularForWriting(const QString &path, QString &failure, int) {
    // No mode on Windows: a new file takes the folder's access list.
    StagedFile::State state;
    if (const auto refusal = state.prepare(path, NewFileAccess::Default, LinkRule::Refuse)) {
        failure = named(path, *refusal);
        return -1;
    }
    if (state.inPlace) {
        if (const auto cut = seekAndCut(state.inPlace.get(), 0)) {
            failure = named(path, *cut);
            return -1;
        }
        const int fd = descriptorOf(state.inPlace, _O_WRONLY);
        if (fd < 0)
            failure = named(path, SystemReason(EMFILE));
        return fd;
    }
    // An empty file of the user's own takes the name at once, still open (it was made to be renamed
    // while open); the pieces go into it as they come.
    if (!MoveFileExW(state.temporaryName.c_str(), state.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        failure =
            named(path, error == ERROR_ACCESS_DENIED && state.refusalAtRename ? *state.refusalAtRename
                                                                              : WindowsErrorReason(error));
        return -1;
    }
    state.temporaryName.clear();
    const int fd = descriptorOf(state.temporary, _O_WRONLY);
    if (fd < 0)
        failure = named(path, SystemReason(EMFILE));
    return fd;
}

std::optional<QString> OpenRegularForWriting(const QString &path, QFile &file) {
    QString failure;
    const int fd = OpenRegularForWriting(path, failure);
    if (fd < 0)
        return failure;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return named(path, file.errorString());
    }
    return std::nullopt;
}

std::optional<QString> ProbeWritable(const QString &path) {
    StagedFile::State state;
    if (const auto refusal = state.prepare(path, NewFileAccess::Default, LinkRule::Refuse))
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
    if (path.isEmpty())
        return failed(SystemReason(ENOENT), true);
    std::wstring at = wide(path);
    Found found;
    if (const DWORD error = look(at, found))
        return failed(WindowsErrorReason(error), noSuchFile(error));
    if (!found.exists)
        return failed(SystemReason(ENOENT), true);
    const bool link =
        found.type == FILE_TYPE_DISK && (found.info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (const auto refusal =
            link && links == LinkRule::ThroughOwnLink ? followOwnLink(at, found) : refusalOf(found))
        return failed(*refusal);
    // Opened for reading as the very file that was looked at: nothing swapped in meanwhile is read.
    Handle h(CreateFileW(at.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) {
        const DWORD error = GetLastError();
        return failed(WindowsErrorReason(error), noSuchFile(error));
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &opened) ||
        !sameFile(opened, found.info))
        return failed(link ? WholeFileTexts::symbolicLink() : SystemReason(EBUSY));
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>((qint64(opened.nFileSizeHigh) << 32) | opened.nFileSizeLow));
    if (const auto failure = readAll(h.get(), bytes))
        return failed(*failure);
    read.bytes = std::move(bytes);
    return read;
}

int OpenOwnFileForAppending(const QString &path, QString &failure) {
    const auto failed = [&](const QString &reason) {
        failure = named(path, reason);
        return -1;
    };
    if (path.isEmpty())
        return failed(SystemReason(ENOENT));
    OwnerOnlySecurity ownerOnly;
    if (!ownerOnly.ready())
        return failed(SystemReason(EACCES));
    // Read too: the last byte tells whether the last line was cut short.
    Handle h(CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, ownerOnly.attributes(),
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h) {
        const DWORD error = GetLastError();
        // A folder in the file's place is refused as a folder, not as a matter of rights.
        const DWORD attributes = GetFileAttributesW(wide(path).c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return failed(SystemReason(EISDIR));
        return failed(WindowsErrorReason(error));
    }
    Found opened;
    opened.type = GetFileType(h.get());
    opened.exists = true;
    if (opened.type == FILE_TYPE_DISK && !GetFileInformationByHandle(h.get(), &opened.info))
        return failed(lastReason());
    if (const auto refusal = refusalOf(opened))
        return failed(*refusal);
    const QString owner = foreignOwner(h.get());
    if (!owner.isEmpty())
        return failed(WholeFileTexts::anotherAccountsFile(owner));
    const int fd = descriptorOf(h, _O_RDWR | _O_APPEND);
    if (fd < 0)
        return failed(SystemReason(EMFILE));
    return fd;
}
