/*
 * Turns history rows into lines of compact JSON and back. Appending joins the rows into one buffer
 * for a single AppendLines call. ReadHistoryFile takes the whole file and parses it forwards,
 * while NewestWrites reads chunks from the end and stops once it has met a row that is old enough.
 * Both readers pass over lines that don't parse, so one damaged line does not hide the others.
 */
#include "registry/file_store_history_lines.h"

#include "io/append_lines.h"
#include "io/path_names.h"
#include "io/whole_file.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Only a regular file standing at the name itself is read, and its open never waits: this runs
// inside a save, where a pipe planted there would hold every writer of the database.
#ifdef _WIN32
bool openStandingFile(const QString &path, QFile &file) {
    // The reparse-point flag opens a link itself, not its target, so the attribute check below can
    // turn it down. Full sharing lets other programs write, rename or delete the file meanwhile.
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    // On success the descriptor owns the handle: from here _close releases both, and CloseHandle
    // is right only while no descriptor was made.
    const int fd = regular ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY) : -1;
    if (fd < 0) {
        CloseHandle(handle);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return false;
    }
    return true;
}
#else
bool openStandingFile(const QString &path, QFile &file) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK makes
    // opening a pipe return at once. The type is then checked on the descriptor, not the name, so
    // the file checked is the file read.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
#endif

} // namespace

QString HistoryPath(const QString &databasePath) {
    const int dot = FileNameDotIndex(databasePath);
    // With no dot found the whole path is kept: "units" gives "units-history.jsonl".
    return (dot < 0 ? databasePath : databasePath.left(dot)) + QStringLiteral("-history.jsonl");
}

std::optional<QString> AppendHistoryFile(const QString &path, const std::vector<HistoryRow> &rows) {
    if (rows.empty())
        return std::nullopt;
    QByteArray lines;
    for (const HistoryRow &row : rows)
        lines += QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact) + '\n';
    return AppendLines(path, lines);
}

std::optional<std::vector<HistoryRow>> ReadHistoryFile(const QString &path, const HistoryFilter &filter,
                                                       QString *error) {
    std::vector<HistoryRow> rows;
    // Read whole without waiting: a pipe planted at the name must not hold the program.
    const RegularFileRead read = ReadRegularFile(path);
    // A missing file is an empty history, not a failure: the caller gets an empty list and *error
    // stays untouched.
    if (read.missing)
        return rows;
    if (!read.bytes) {
        if (error)
            *error = read.failure;
        return std::nullopt;
    }
    const QByteArray &bytes = *read.bytes;
    for (qsizetype pos = 0; pos < bytes.size();) {
        qsizetype next = bytes.indexOf('\n', pos);
        // One past the line break, or the end of the data when the last line has none: for "a\nbc"
        // the pieces are 0 to 2 and 2 to 4.
        next = next < 0 ? bytes.size() : next + 1;
        const QByteArray line = bytes.mid(pos, next - pos);
        pos = next;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            continue;
        if (auto row = HistoryRow::fromJson(document.object()); row && filter.accepts(*row))
            rows.push_back(std::move(*row));
    }
    return rows;
}

QHash<int32_t, qint64> NewestWrites(const QString &path, const QSet<int32_t> &units, qint64 sinceMs) {
    // Far beyond the longest wait for the lock and the stale time of an abandoned one.
    constexpr qint64 kSaveDelayMs = 3600 * 1000;
    // With sinceMs at 10,000,000 reading goes on until a row older than 6,400,000 turns up.
    const qint64 oldest = sinceMs - kSaveDelayMs;
    QHash<int32_t, qint64> latest;
    if (units.isEmpty())
        return latest;
    QFile file;
    if (!openStandingFile(path, file))
        return latest;
    constexpr qint64 kChunk = 64 * 1024;
    qint64 end = file.size();
    QByteArray tail; // the start of a line whose beginning lies in an earlier chunk
    bool older = false;
    while (end > 0 && !older) {
        // A file of 150,000 bytes is read from 84,464, then from 18,928, then from 0.
        const qint64 start = std::max<qint64>(0, end - kChunk);
        if (!file.seek(start))
            break;
        QByteArray chunk = file.read(end - start);
        if (chunk.size() != end - start)
            break;
        // The carried piece directly follows this chunk in the file, so joining them makes the cut
        // line whole again.
        chunk += tail;
        end = start;
        // The first piece may be cut: it waits for the chunk before it, unless the file starts here.
        qsizetype first = 0;
        if (start > 0) {
            first = chunk.indexOf('\n');
            if (first < 0) {
                tail = chunk;
                // No line break at all: the line is longer than what has been read of it, and the
                // whole piece is carried to the chunk before.
                continue;
            }
            tail = chunk.left(first);
            ++first;
        } else {
            tail.clear();
        }
        QList<QByteArrayView> lines;
        for (qsizetype pos = first; pos < chunk.size();) {
            qsizetype next = chunk.indexOf('\n', pos);
            if (next < 0)
                next = chunk.size();
            // These views point into chunk, which must not change until the loop below is done
            // with them.
            lines.append(QByteArrayView(chunk).sliced(pos, next - pos));
            pos = next + 1;
        }
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            // A cheap text test that spares parsing lines without a unit; it matches the compact
            // form, with no space before the colon.
            if (!line->contains("\"unit\":"))
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(line->toByteArray());
            if (!document.isObject())
                continue;
            const auto row = HistoryRow::fromJson(document.object());
            // A row of any kind or unit can end the search, so this comes before the filter below.
            // The rest of the chunk is still examined, as a newer time may stand before an older
            // row.
            if (row && row->time.toMSecsSinceEpoch() < oldest)
                older = true;
            if (!row || !row->ok ||
                (row->operation != HistoryOperation::Write && row->operation != HistoryOperation::Station))
                continue;
            const qint64 time = row->time.toMSecsSinceEpoch();
            // The times are compared because the row nearest the end need not be the newest.
            // sinceMs only limits how far back reading goes, so a time before it can be returned
            // too.
            if (units.contains(row->unit) && (!latest.contains(row->unit) || latest[row->unit] < time))
                latest.insert(row->unit, time);
        }
    }
    return latest;
}
