#pragma once

#include "registry/server_store_pending.h"

#include <vector>

// A queued record of one unit with one history row: 8-bit bytes and ";" in the password, so a
// record that comes back whole came back byte for byte.
inline PendingRecord record(const QString &database, int unit) {
    PendingRecord r;
    r.database = database;
    DeviceEntry entry;
    entry.Number = unit;
    entry.PASSWORD = "pa\xe9;word"; // 8-bit and ";" travel byte for byte
    entry.IP = "203.0.113.25";
    r.entry = entry;
    r.writtenAtMs = 1700000000000 + unit;
    HistoryRow row;
    row.id = QStringLiteral("row-%1").arg(unit);
    row.time = QDateTime::fromMSecsSinceEpoch(r.writtenAtMs, Qt::UTC);
    row.unit = unit;
    row.operation = QStringLiteral("station");
    r.rows.push_back(row);
    return r;
}

// The unit numbers of the records, in their order (-1 for a record without a unit).
inline std::vector<int> units(const std::vector<PendingRecord> &records) {
    std::vector<int> numbers;
    for (const PendingRecord &r : records)
        numbers.push_back(r.entry ? r.entry->Number : -1);
    return numbers;
}
