#include "registry/file_store_history_lines.h"

#include "io/append_lines.h"
#include "io/path_names.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>

QString HistoryPath(const QString &databasePath) {
    const int dot = FileNameDotIndex(databasePath);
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
    QFile file(path);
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
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            continue;
        if (auto row = HistoryRow::fromJson(document.object()); row && filter.accepts(*row))
            rows.push_back(std::move(*row));
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return rows;
}

QHash<int32_t, qint64> NewestWrites(const QString &path, const QSet<int32_t> &units, qint64 sinceMs) {
    // Far beyond the longest wait for the lock and the stale time of an abandoned one.
    constexpr qint64 kSaveDelayMs = 3600 * 1000;
    const qint64 oldest = sinceMs - kSaveDelayMs;
    QHash<int32_t, qint64> latest;
    QFile file(path);
    if (units.isEmpty() || !file.open(QIODevice::ReadOnly))
        return latest;
    constexpr qint64 kChunk = 64 * 1024;
    qint64 end = file.size();
    QByteArray tail; // the start of a line whose beginning lies in an earlier chunk
    bool older = false;
    while (end > 0 && !older) {
        const qint64 start = std::max<qint64>(0, end - kChunk);
        if (!file.seek(start))
            break;
        QByteArray chunk = file.read(end - start);
        if (chunk.size() != end - start)
            break;
        chunk += tail;
        end = start;
        // The first piece may be cut: it waits for the chunk before it, unless the file starts here.
        qsizetype first = 0;
        if (start > 0) {
            first = chunk.indexOf('\n');
            if (first < 0) {
                tail = chunk;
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
            lines.append(QByteArrayView(chunk).sliced(pos, next - pos));
            pos = next + 1;
        }
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (!line->contains("\"unit\":"))
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(line->toByteArray());
            if (!document.isObject())
                continue;
            const auto row = HistoryRow::fromJson(document.object());
            if (row && row->time.toMSecsSinceEpoch() < oldest)
                older = true;
            if (!row || !row->ok ||
                (row->operation != HistoryOperation::Write && row->operation != HistoryOperation::Station))
                continue;
            const qint64 time = row->time.toMSecsSinceEpoch();
            if (units.contains(row->unit) && (!latest.contains(row->unit) || latest[row->unit] < time))
                latest.insert(row->unit, time);
        }
    }
    return latest;
}
