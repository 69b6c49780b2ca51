#include "io/append_lines.h"

#include "io/appended_file.h"
#include "io/system_reason.h"
#include "io/write_faults_windows.h"

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace {

bool seek(HANDLE h, qint64 offset) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) != 0;
}

} // namespace

std::optional<QString> AppendLines(const QString &path, const QByteArray &lines) {
    const auto failure = [&path](unsigned long error) {
        return QStringLiteral("%1: %2").arg(path, WindowsErrorReason(error));
    };
    // A reparse point in the file's place must not send the lines somewhere else, nor a file of
    // another account's take them in.
    QString refusal;
    const int fd = OpenOwnFileForAppending(path, refusal);
    if (fd < 0)
        return refusal;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size)) {
        const DWORD error = GetLastError();
        _close(fd);
        return failure(error);
    }
    const qint64 before = size.QuadPart;
    QByteArray bytes;
    // A file whose last line was cut short: the new lines start on a line of their own.
    if (before > 0) {
        char last = '\n';
        DWORD got = 0;
        if (seek(h, before - 1) && ReadFile(h, &last, 1, &got, nullptr) && got == 1 && last != '\n')
            bytes += '\n';
    }
    bytes += lines;
    // What a failed write or flush left of the new lines goes again; the file ends as it was.
    const auto fail = [&](DWORD error) {
        if (seek(h, before) && SetEndOfFile(h))
            FlushFileBuffers(h);
        _close(fd);
        return failure(error);
    };
    if (!seek(h, before))
        return fail(GetLastError());
    qsizetype written = 0;
    while (written < bytes.size()) {
        const DWORD piece =
            static_cast<DWORD>(WriteFaults::room(std::min<qsizetype>(bytes.size() - written, 1 << 24)));
        DWORD n = 0;
        if (piece == 0)
            return fail(ERROR_DISK_FULL);
        if (!WriteFile(h, bytes.constData() + written, piece, &n, nullptr))
            return fail(GetLastError());
        if (n == 0)
            return fail(ERROR_WRITE_FAULT);
        written += n;
    }
    if (!FlushFileBuffers(h))
        return fail(GetLastError());
    if (_close(fd) != 0)
        return failure(ERROR_WRITE_FAULT);
    return std::nullopt;
}
