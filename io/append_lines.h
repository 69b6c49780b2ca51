#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Appends whole lines (each ending in '\n') to a JSON Lines file that only ever grows: one file the
// owner's alone when it is made, never through a symbolic link, onto the disk before it returns. A
// last line cut short by a crash or a full disk gets its end first, so the new lines never run on
// from it. The caller holds the file's lock: an append that fails part-way cuts the file back to
// what it held, and a caller that keeps what it could not append does not append it twice on its
// next try. Nothing, or the failure "path: reason".
std::optional<QString> AppendLines(const QString &path, const QByteArray &lines);
