#include "files/history_file.h"

#include "files/path_names.h"
#include "files/system_reason.h"

#include <QFile>
#include <QJsonDocument>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// "units.qvx" gives "units-history.jsonl".
QString HistoryPath(const QString &databasePath) {
    const int dot = FileNameDotIndex(databasePath);
    return (dot < 0 ? databasePath : databasePath.left(dot)) + QStringLiteral("-history.jsonl");
}

std::optional<QString> AppendHistoryFile(const QString &path, const std::vector<HistoryRow> &rows) {
    if (rows.empty())
        return std::nullopt;
    const auto failure = [&path](int error) {
        return QStringLiteral("%1: %2").arg(path, SystemReason(error));
    };
    const QByteArray name = QFile::encodeName(path);
    // A symbolic link in the database's folder must not send the rows somewhere else.
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failure(errno);
    struct stat info {};
    QByteArray lines;
    // A file whose last line was cut short by a crash: the new rows start on a line of their own.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
            lines += '\n';
    }
    for (const HistoryRow &row : rows)
        lines += QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact) + '\n';
    qsizetype written = 0;
    while (written < lines.size()) {
        const ssize_t n =
            ::write(fd, lines.constData() + written, static_cast<size_t>(lines.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return failure(error);
        }
        written += n;
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    if (::close(fd) != 0)
        return failure(errno);
    return std::nullopt;
}

std::optional<std::vector<HistoryRow>> ReadHistoryFile(const QString &path, const HistoryFilter &filter,
                                                       QString *error) {
    std::vector<HistoryRow> rows;
    QFile file(path);
    // A file that does not exist is an empty history, not a failure.
    if (!file.exists())
        return rows;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        // A damaged line is skipped alone; the rows after it are still read.
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            continue;
        if (auto row = HistoryRow::fromJson(document.object()); row && filter.accepts(*row))
            rows.push_back(std::move(*row));
    }
    // After a read error the rows gathered so far are dropped, so a partial history is not taken
    // for a whole one.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return rows;
}
