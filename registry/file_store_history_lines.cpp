#include "registry/file_store_history_lines.h"

#include "io/append_lines.h"
#include "io/path_names.h"

#include <QFile>
#include <QJsonDocument>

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
