#pragma once

#include "registry/history.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// The file store's history: a JSON Lines file beside the database ("units.qvx" keeps it in
// "units-history.jsonl"), one row a line, only ever appended to, inside the database's lock.

QString HistoryPath(const QString &databasePath);

// Appends the rows whole: one write of complete lines, onto the disk before it returns, to a file
// that is the owner's alone when it is made. A line cut short by a crash is skipped by the reader
// and never runs on into the next row. An append that fails part-way leaves the file as it was (the
// caller holds the database's lock), so rows kept for the next save are not written twice.
// Nothing, or the failure "path: reason".
std::optional<QString> AppendHistoryFile(const QString &path, const std::vector<HistoryRow> &rows);

// The rows the filter accepts, in the file's order; a file that does not exist holds none. Lines
// that are not rows (cut short, edited by hand) are skipped. Nothing and the reason in *error
// when the file cannot be read.
std::optional<std::vector<HistoryRow>> ReadHistoryFile(const QString &path, const HistoryFilter &filter,
                                                       QString *error = nullptr);

// When each of the units last took an entry from a writer that keeps a history (a write or a
// station's write that went through): the newest time among their rows, in ms since the epoch.
// Rows stand in the order they were saved, not made (a writer that waited for the lock appends an
// older row after a newer one), so the file is read from its end back to rows older than
// sinceMs by more than any save waits for its lock. Units without such a row, and a file that
// cannot be read, give no time.
QHash<int32_t, qint64> NewestWrites(const QString &path, const QSet<int32_t> &units, qint64 sinceMs);
