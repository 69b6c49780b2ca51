#pragma once

#include "registry/device_register.h"
#include "registry/history.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// What could not be sent to a server database: a unit that now holds its new settings (and
// password) with the entry and history rows that belong to it, or history rows alone.
struct PendingRecord {
    QString database; // ServerIdentity of the database it is for; never a password
    std::optional<DeviceEntry> entry;
    qint64 writtenAtMs = 0; // when the unit was written: an entry written later is never replaced by it
    std::vector<HistoryRow> rows;
};

// The per-user file (mode 0600) of records that wait for their server: appended to under a lock
// file when a server cannot be reached, sent and taken out with the next connection that works.
// Several programs of the user (stations side by side) share it: every change is made under the
// lock, and the file is replaced whole, never half-written.
class PendingRegistry {
public:
    explicit PendingRegistry(QString path = DefaultPath());

    // In the user's configuration folder, beside the credentials key.
    static QString DefaultPath();
    const QString &path() const { return path_; }

    // Nothing, or the failure "path: reason".
    std::optional<QString> add(const PendingRecord &record);
    // Sends the records for the database in the order they were added, until send returns false;
    // those sent leave the file. *sent counts them. Nothing, or the failure of the file itself.
    std::optional<QString> flush(const QString &database,
                                 const std::function<bool(const PendingRecord &)> &send, int *sent = nullptr);
    // Every record in the file.
    std::vector<PendingRecord> all() const;
    // Whether records for the database wait (a look without the lock).
    bool hasRecordsFor(const QString &database) const;

private:
    QString path_;
};
