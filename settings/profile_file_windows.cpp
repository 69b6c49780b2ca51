#include "settings/profile.h"

#include "io/system_reason.h"
#include "io/whole_file.h"

#include <windows.h>

#include <cerrno>

std::optional<QByteArray> ReadProfileBytes(const QString &path, QString &failure) {
    // The engineer names the file, through a link of his if he likes; but only a file on a disk
    // is read (a pipe or a device there would hold the program), and a folder is named as one.
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure = QStringLiteral("%1: %2").arg(path, WindowsErrorReason(GetLastError()));
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    QString refusal;
    if (GetFileType(file) != FILE_TYPE_DISK)
        refusal = WholeFileTexts::notRegular();
    else if (!GetFileInformationByHandle(file, &info))
        refusal = WindowsErrorReason(GetLastError());
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        refusal = SystemReason(EISDIR);
    QByteArray bytes;
    // One byte past the limit is enough to know the file is too large.
    while (refusal.isEmpty() && bytes.size() <= kMaxProfileBytes) {
        char chunk[64 * 1024];
        const DWORD wanted =
            static_cast<DWORD>(std::min<qint64>(sizeof chunk, kMaxProfileBytes + 1 - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(file, chunk, wanted, &got, nullptr))
            refusal = WindowsErrorReason(GetLastError());
        else if (got == 0)
            break;
        else
            bytes.append(chunk, static_cast<qsizetype>(got));
    }
    CloseHandle(file);
    if (!refusal.isEmpty()) {
        failure = QStringLiteral("%1: %2").arg(path, refusal);
        return std::nullopt;
    }
    return bytes;
}
