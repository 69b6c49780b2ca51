/*
 * Keeps a Win32 file handle in handle_ as an integer, with -1 for none, and asks the system
 * whether a process still runs. create() checks what it opened before storing the handle, and
 * writeAt() and resize() rely on that stored handle. A failure is returned as the system's text
 * for an error code.
 */
#include "registry/server_store_pending_file.h"

#include "io/system_reason.h"

#include <windows.h>

namespace {

HANDLE handleOf(qintptr handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

std::optional<QString> SendingFile::create(const QString &path) {
    close();
    // Not shared for writing: only this program adds to its own file. A link or a junction at the
    // name is opened as itself, and then refused, never followed.
    const HANDLE file =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return WindowsErrorReason(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    // Checked on the open handle, not the path, so that what is checked is what will be written.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(file);
        return WindowsErrorReason(ERROR_ACCESS_DENIED);
    }
    handle_ = reinterpret_cast<qintptr>(file);
    // OPEN_ALWAYS keeps old contents, so the file is emptied only after the checks, and a refused
    // one loses nothing. resize() works on handle_, which is therefore set first.
    if (auto failure = resize(0)) {
        close();
        return failure;
    }
    return std::nullopt;
}

std::optional<QString> SendingFile::writeAt(const QByteArray &bytes, qint64 offset) {
    qint64 written = 0;
    while (written < bytes.size()) {
        OVERLAPPED at{};
        const qint64 position = offset + written;
        // The position travels in two 32-bit halves: 4294967301 (2^32 + 5) gives Offset 5 and
        // OffsetHigh 1.
        at.Offset = static_cast<DWORD>(position & 0xffffffff);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        // WriteFile counts in 32 bits, so one pass asks for at most 1 GiB; 2.5 GiB takes at least
        // three passes.
        const DWORD wanted = static_cast<DWORD>(std::min<qint64>(bytes.size() - written, 1 << 30));
        DWORD n = 0;
        if (!WriteFile(handleOf(handle_), bytes.constData() + written, wanted, &n, &at))
            return WindowsErrorReason(GetLastError());
        if (n == 0)
            return WindowsErrorReason(ERROR_WRITE_FAULT);
        written += n;
    }
    return std::nullopt;
}

std::optional<QString> SendingFile::resize(qint64 size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(handleOf(handle_), FileEndOfFileInfo, &end, sizeof end))
        return WindowsErrorReason(GetLastError());
    return std::nullopt;
}

void SendingFile::close() {
    if (handle_ != -1)
        CloseHandle(handleOf(handle_));
    handle_ = -1;
}

bool ProcessRuns(qint64 pid) {
    const HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        // A process of another account that may not be looked at still runs.
        return GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle is signalled once the process ends, so a zero wait that times out means it
    // still runs. Opening alone proves nothing, as an ended process stays openable while handles
    // to it remain.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}
