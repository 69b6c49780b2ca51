#pragma once

#include "registry/device_register.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

// What a save makes of the database text it finds in the file.
struct MergedDatabase {
    QByteArray text;
    // Units whose change was not applied: another writer gave them a newer entry.
    QList<int32_t> keptNewer;
};

// Puts this program's changes into a database text (one the reader takes) and leaves every other
// byte as it is, lines the reader does not understand and lines past the count included:
// - a unit the text holds gets the changed entry in place of each line the reader takes for it;
//   the fields only other tools fill (PIN, TELNUM, USSD, APN) stay as the text has them where the
//   change has none;
// - a unit the text does not hold is added behind the lines the count covers, and the count
//   grows by what was added;
// - a unit whose line differs from the one this program read (readLine) was written by someone
//   else since. Which entry is newer is judged for that unit alone: writtenAtMs tells when the
//   other writer wrote it (its history row), and only an entry written after the change was made
//   stays. A unit no writer told a time for takes the change: the file's own time says nothing
//   about one unit (any unrelated save moves it).
using UnitWrittenAt = std::function<std::optional<qint64>(int32_t number)>;
MergedDatabase MergeChanges(const QByteArray &text, const std::vector<EntryChange> &changes,
                            const UnitWrittenAt &writtenAtMs = {});
