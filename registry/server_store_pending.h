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
    // The database it is for: the server's system identifier and the database's name once the
    // program had reached that server, else ServerIdentity of the URI; never a password.
    QString database;
    std::optional<DeviceEntry> entry;
    qint64 writtenAtMs = 0; // when the unit was written: an entry written later is never replaced by it
    std::vector<HistoryRow> rows;
    // Which record it is, to take it out once the server has it (made from the line for a record
    // of an older program, which had none).
    QString id;
    // The program that put it there while it sends it (its process on this computer), and the
    // database as the engineer named it (ServerIdentity), for the note about records that wait.
    qint64 owner = 0;
    QString host;
    QString server;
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
    // Puts records in before they are sent, so that a program killed while it waits for the
    // server leaves them here; they name this program as theirs while it runs. Not synced to the
    // disk: once the server has them they are taken out, and keep() syncs those that stay.
    std::optional<QString> addBeforeSending(const std::vector<PendingRecord> &records);
    // Syncs the file to the disk: the records added before sending stay.
    std::optional<QString> keep();
    // Takes the records with these ids out (the server has them).
    std::optional<QString> remove(const QStringList &ids);
    // Sends the records for the database in the order they were added, until send returns false;
    // those sent leave the file. *sent counts them. Nothing, or the failure of the file itself.
    // The file is locked only to be read and written again, never while a record is sent; records
    // that another running program of this computer is sending are left to it.
    std::optional<QString> flush(const std::function<bool(const PendingRecord &)> &isFor,
                                 const std::function<bool(const PendingRecord &)> &send, int *sent = nullptr);
    std::optional<QString> flush(const QString &database,
                                 const std::function<bool(const PendingRecord &)> &send, int *sent = nullptr);
    // Every record in the file.
    std::vector<PendingRecord> all() const;
    // Whether records for the database wait (a look without the lock).
    bool hasRecordsFor(const QString &database) const;
    bool hasRecordsFor(const std::function<bool(const PendingRecord &)> &isFor) const;

private:
    QString path_;
};
