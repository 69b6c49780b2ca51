// What Windows puts at a file's name instead of a link, a pipe or a full disk: reparse points,
// device names, a file another program holds open, writes that stop part-way.
#include "io/append_lines.h"
#include "io/path_names.h"
#include "io/system_reason.h"
#include "io/whole_file.h"
#include "io/write_faults_windows.h"
#include "tests/support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

// Readable failure messages for texts (found by the name's own namespace, so not in the one below).
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kLink =
    QStringLiteral("на месте файла символическая ссылка, через ссылку файл не записывается");
const QString kNotRegular = QStringLiteral("это не обычный файл (устройство, канал или сокет)");

std::wstring wide(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QStringList namesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A write budget for one scope of a test.
struct DiskFillsAfter {
    explicit DiskFillsAfter(qint64 bytes) { WriteFaults::failWritesAfter(bytes); }
    ~DiskFillsAfter() { WriteFaults::failWritesAfter(-1); }
};

TEST(WindowsFiles, ReasonsInTheProgramsWordsAndTheRestInTheSystems) {
    const struct {
        unsigned long code;
        const char *reason;
    } cases[] = {
        {ERROR_DISK_FULL, "нет места на диске"},
        {ERROR_HANDLE_DISK_FULL, "нет места на диске"},
        {ERROR_ACCESS_DENIED, "нет прав доступа"},
        {ERROR_FILE_NOT_FOUND, "нет такого файла или папки"},
        {ERROR_PATH_NOT_FOUND, "нет такого файла или папки"},
        {ERROR_SHARING_VIOLATION, "файл занят"},
        {ERROR_LOCK_VIOLATION, "файл занят"},
        {ERROR_WRITE_PROTECT, "диск только для чтения"},
        {ERROR_FILENAME_EXCED_RANGE, "слишком длинное имя"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowsErrorReason(c.code), QString::fromUtf8(c.reason)) << c.code;
    // Any other code is named with its number and, where the system has words for it, those.
    const QString other = WindowsErrorReason(ERROR_INVALID_FUNCTION);
    EXPECT_TRUE(other == "ошибка 1" || (other.startsWith("ошибка 1 (") && other.endsWith(')') &&
                                        !other.contains('\n') && other.size() > 12))
        << other.toStdString();
}

// Every byte count a disk could fill up at: the save fails naming the file and the full disk, and
// the file keeps its old content whole (or stays absent); nothing is left beside it.
TEST(WindowsFiles, AWriteThatStopsAtAnyByteLeavesTheOldFileWhole) {
    const QByteArray after = "[MISC]\r\nA=1\r\nB=two\r\n[NET]\r\nC=3\r\n";
    for (const bool existed : {true, false}) {
        for (qint64 budget = 0; budget < after.size(); ++budget) {
            SCOPED_TRACE(testing::Message()
                         << (existed ? "over a file" : "a new file") << ", " << budget << " bytes written");
            QTemporaryDir dir;
            const QString at = dir.filePath("lumivane.ini");
            if (existed)
                writeBytes(at, "[MISC]\r\nA=0\r\n");
            std::optional<QString> failure;
            {
                DiskFillsAfter full(budget);
                failure =
                    SaveWholeFile(at, after, budget % 2 ? NewFileAccess::OwnerOnly : NewFileAccess::Default);
            }
            EXPECT_EQ(failure, at + ": нет места на диске");
            EXPECT_EQ(namesIn(dir.path()), existed ? QStringList{"lumivane.ini"} : QStringList{});
            if (existed) {
                EXPECT_EQ(readBytes(at), "[MISC]\r\nA=0\r\n");
            }
        }
    }
}

TEST(WindowsFiles, AnAppendThatStopsAtAnyByteIsCutBack) {
    const QByteArray before = "{\"a\":1}\n{\"b\":"; // its last line cut short by an earlier crash
    const QByteArray lines = "{\"c\":3}\n{\"d\":4}\n";
    for (qint64 budget = 0; budget <= lines.size(); ++budget) {
        SCOPED_TRACE(testing::Message() << budget << " bytes written");
        QTemporaryDir dir;
        const QString at = dir.filePath("registry-pending.jsonl");
        writeBytes(at, before);
        std::optional<QString> failure;
        {
            DiskFillsAfter full(budget);
            failure = AppendLines(at, lines);
        }
        EXPECT_EQ(failure, at + ": нет места на диске");
        EXPECT_EQ(readBytes(at), before);
    }
    // The same append on a disk with room: the cut line gets its end first.
    QTemporaryDir dir;
    const QString at = dir.filePath("registry-pending.jsonl");
    writeBytes(at, before);
    EXPECT_EQ(AppendLines(at, lines), std::nullopt);
    EXPECT_EQ(readBytes(at), before + "\n" + lines);
}

TEST(WindowsFiles, AReparsePointIsRefusedWhereALinkIs) {
    QTemporaryDir dir;
    const QString own = dir.filePath("own.ini");
    const QString at = dir.filePath("lumivane.ini");
    writeBytes(own, "own\n");
    // Wine says it made the link and makes none; a Unix link is a plain file to it.
    const DWORD made =
        CreateSymbolicLinkW(wide(at).c_str(), wide(own).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
            ? GetFileAttributesW(wide(at).c_str())
            : INVALID_FILE_ATTRIBUTES;
    if (made == INVALID_FILE_ATTRIBUTES || !(made & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no symbolic link can be made here";

    EXPECT_EQ(SaveWholeFile(at, "planted\n"), at + ": " + kLink);
    EXPECT_EQ(RefusedTarget(at), at + ": " + kLink);
    EXPECT_EQ(ProbeWritable(at), at + ": " + kLink);
    EXPECT_EQ(ReadRegularFile(at).failure, at + ": " + kLink);
    EXPECT_EQ(AppendLines(at, "planted\n"), at + ": " + kLink);
    QFile file;
    EXPECT_EQ(OpenRegularForWriting(at, file), at + ": " + kLink);
    EXPECT_EQ(readBytes(own), "own\n");

    // The user's own link to his own settings file is read and written through, and stays a link.
    const RegularFileRead read = ReadRegularFile(at, LinkRule::ThroughOwnLink);
    ASSERT_TRUE(read.bytes) << read.failure.toStdString();
    EXPECT_EQ(*read.bytes, "own\n");
    EXPECT_EQ(SaveWholeFile(at, "saved\n", NewFileAccess::Default, LinkRule::ThroughOwnLink), std::nullopt);
    EXPECT_EQ(readBytes(own), "saved\n");
    EXPECT_TRUE(GetFileAttributesW(wide(at).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"lumivane.ini", "own.ini"}));
}

TEST(WindowsFiles, ADeviceNameIsNoFile) {
    QTemporaryDir dir;
    for (const char *device : {"NUL", "nul"}) {
        SCOPED_TRACE(device);
        const QString at = dir.filePath(device);
        EXPECT_EQ(SaveWholeFile(at, "x"), at + ": " + kNotRegular);
        EXPECT_EQ(ReadRegularFile(at).failure, at + ": " + kNotRegular);
        EXPECT_EQ(AppendLines(at, "x\n"), at + ": " + kNotRegular);
    }
    EXPECT_TRUE(namesIn(dir.path()).isEmpty());
}

// Another program (a viewer, a copy running elsewhere) holding the file open without letting it
// go: the save says it failed and the file keeps what it held.
TEST(WindowsFiles, AFileHeldOpenKeepsItsContent) {
    QTemporaryDir dir;
    const QString at = dir.filePath("fleet.qvx");
    writeBytes(at, "old\n");
    const HANDLE held =
        CreateFileW(wide(at).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::optional<QString> failure = SaveWholeFile(at, "new\n");
    CloseHandle(held);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith(at + ": ")) << failure->toStdString();
    EXPECT_EQ(readBytes(at), "old\n");
    // Nothing of the save's own is left beside it (Wine's ReplaceFileW leaves an empty "rf*.tmp" of
    // its own where it fails; Windows' does not).
    EXPECT_TRUE(namesIn(dir.path()).filter(".lumivane-").isEmpty())
        << namesIn(dir.path()).join(' ').toStdString();
    EXPECT_EQ(SaveWholeFile(at, "new\n"), std::nullopt);
    EXPECT_EQ(readBytes(at), "new\n");
}

// A file another account owns (planted by a neighbour in a folder both may write): its access list
// must not come along with the new content, so it is replaced by a file of the user's own, and lines
// of his are never appended to it.
TEST(WindowsFiles, AnotherAccountsFileIsReplacedNeverWrittenInto) {
    QTemporaryDir dir;
    const QString at = dir.filePath("fleet.qvx");
    const QString queue = dir.filePath("registry-pending.jsonl");
    writeBytes(at, "the neighbour's\n");
    writeBytes(queue, "{\"n\":1}\n");
    BYTE other[SECURITY_MAX_SID_SIZE];
    DWORD otherSize = sizeof other;
    ASSERT_TRUE(CreateWellKnownSid(WinLocalServiceSid, nullptr, other, &otherSize));
    for (const QString &path : {at, queue}) {
        std::wstring name = wide(path);
        // Windows lets only an administrator give a file away; Wine keeps what it is told.
        if (SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, other, nullptr,
                                  nullptr, nullptr) != ERROR_SUCCESS)
            GTEST_SKIP() << "no file can be given to another account here";
        PSID kept = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const bool given =
            GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &kept, nullptr,
                                  nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
            EqualSid(kept, other);
        LocalFree(descriptor);
        if (!given)
            GTEST_SKIP() << "the file system does not keep the owner it is given";
    }
    const std::optional<QString> refused = AppendLines(queue, "{\"mine\":2}\n");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith(queue + ": файл другой учетной записи (владелец "))
        << refused->toStdString();
    EXPECT_TRUE(refused->endsWith("), в чужой файл программа не записывает")) << refused->toStdString();
    EXPECT_EQ(readBytes(queue), "{\"n\":1}\n");

    ASSERT_EQ(SaveWholeFile(at, "the engineer's\n"), std::nullopt);
    EXPECT_EQ(readBytes(at), "the engineer's\n");
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = wide(at);
    ASSERT_EQ(GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                    nullptr, nullptr, &descriptor),
              DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(EqualSid(owner, other)) << "the neighbour still owns the saved file";
    LocalFree(descriptor);
    EXPECT_EQ(namesIn(dir.path()), (QStringList{"fleet.qvx", "registry-pending.jsonl"}));
}

// A file kept for the owner alone does not take the folder's access list: nobody but the user (and
// the system itself) is let in.
TEST(WindowsFiles, AnOwnerOnlyFileLetsNobodyElseIn) {
    QTemporaryDir dir;
    const QString at = dir.filePath("fleet.qvx");
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "replacing a file" : "a new file");
        ASSERT_EQ(SaveWholeFile(at, "passwords\n", NewFileAccess::OwnerOnly), std::nullopt);
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        std::wstring name = wide(at);
        ASSERT_EQ(GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, &dacl, nullptr, &descriptor),
                  DWORD(ERROR_SUCCESS));
        ASSERT_NE(dacl, nullptr);
        HANDLE token = nullptr;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        BYTE user[512];
        DWORD size = sizeof user;
        ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, size, &size));
        CloseHandle(token);
        const PSID me = reinterpret_cast<TOKEN_USER *>(user)->User.Sid;
        BYTE system[SECURITY_MAX_SID_SIZE];
        DWORD systemSize = sizeof system;
        ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize));
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            ACE_HEADER *ace = nullptr;
            ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void **>(&ace)));
            if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            const PSID who = &reinterpret_cast<ACCESS_ALLOWED_ACE *>(ace)->SidStart;
            EXPECT_TRUE(EqualSid(who, me) || EqualSid(who, system))
                << "entry " << i << " lets someone else in";
        }
        LocalFree(descriptor);
    }
}

TEST(WindowsFiles, TheProgramsOwnFilesStayInItsFolderWhereThatTakesThem) {
    QTemporaryDir dir;
    const QString roaming = dir.filePath("AppData/Roaming");
    const QString program = dir.filePath("Tools");
    ASSERT_TRUE(QDir().mkpath(program));
    EXPECT_EQ(OwnFilesFolder(program, roaming), program);
    EXPECT_TRUE(namesIn(program).isEmpty()); // the probe is gone
    // Where there is no folder to take them: one that is not there, a file in a folder's place.
    writeBytes(dir.filePath("Program Files"), "");
    EXPECT_EQ(OwnFilesFolder(dir.filePath("missing"), roaming), roaming + "/Lumivane");
    EXPECT_EQ(OwnFilesFolder(dir.filePath("Program Files"), roaming), roaming + "/Lumivane");
    EXPECT_EQ(OwnFilesFolder(QString(), roaming), roaming + "/Lumivane");
}

// Under Wine every folder takes the files of root, who runs the tests: its read-only folder is one
// of the system's own, /proc as drive Z: shows it. On Windows a folder whose access list refuses
// the user new files.
TEST(WindowsFiles, AFolderThatTakesNoNewFileSendsThemToAppData) {
    QTemporaryDir dir;
    const QString roaming = dir.filePath("AppData/Roaming");
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (wine) {
        EXPECT_FALSE(FolderTakesNewFiles("Z:/proc"));
        EXPECT_EQ(OwnFilesFolder("Z:/proc", roaming), roaming + "/Lumivane");
        return;
    }
    const QString locked = dir.filePath("Locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    std::wstring name = wide(locked);
    EXPLICIT_ACCESS_W deny{};
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, sid, &sidSize));
    deny.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
    deny.grfAccessMode = DENY_ACCESS;
    deny.grfInheritance = NO_INHERITANCE;
    deny.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    deny.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    deny.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &deny, nullptr, &acl), DWORD(ERROR_SUCCESS));
    const DWORD set = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, acl, nullptr);
    LocalFree(acl);
    ASSERT_EQ(set, DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(FolderTakesNewFiles(locked));
    EXPECT_EQ(OwnFilesFolder(locked, roaming), roaming + "/Lumivane");
}

} // namespace
