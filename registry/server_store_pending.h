#pragma once

#include "registry/device_register.h"
#include "registry/history.h"

#include <QString>
#include <functional>
#include <memory>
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
    // The database as the engineer named it (ServerIdentity), for the note about records that
    // wait for another database.
    QString server;
};

// The per-user file (mode 0600) of records that wait for their server: appended to under a lock
// file when a server cannot be reached, sent and taken out with the next connection that works.
// Several programs of the user (stations side by side) share it: every change is made under the
// lock, and the file is replaced whole, never half-written.
class PendingRegistry {
public:
    // How long a change of the queue waits for another program's lock.
    static constexpr int kLockWaitMs = 10000;

    explicit PendingRegistry(QString path = DefaultPath());

    // In the user's configuration folder, beside the credentials key.
    static QString DefaultPath();
    const QString &path() const { return path_; }

    // Nothing, or the failure "path: reason".
    std::optional<QString> add(const PendingRecord &record);
    // Records about to be sent go first into a file of this program's own beside the queue (one
    // write, no lock: nothing else writes it), so that a program killed while it waits for the
    // server leaves them there; adoptLeftovers() of the next program takes them into the queue.
    std::optional<QString> beginSending(const std::vector<PendingRecord> &records);
    // The first `sent` of those reached the server; the others go into the queue, synced.
    // Nothing, or the failure of the queue (the records then stay in this program's own file,
    // and the next beginSending keeps them there beside its own).
    std::optional<QString> endSending(size_t sent);
    // Takes into the queue the records that programs of this computer which ended while they
    // waited for a server left in their own files.
    void adoptLeftovers();
    // Takes the records with these ids out (the server has them).
    std::optional<QString> remove(const QStringList &ids);
    // Sends the records for the database in the order they were added, until send returns false;
    // those sent leave the file. *sent counts them. Nothing, or the failure of the file itself.
    // The file is locked only to be read and written again, never while a record is sent; the
    // read waits up to lockWaitMs for the lock.
    std::optional<QString> flush(const std::function<bool(const PendingRecord &)> &isFor,
                                 const std::function<bool(const PendingRecord &)> &send, int *sent = nullptr,
                                 int lockWaitMs = kLockWaitMs);
    std::optional<QString> flush(const QString &database,
                                 const std::function<bool(const PendingRecord &)> &send, int *sent = nullptr);
    // Every record that waits: in the queue, and in the own files of programs sending them.
    std::vector<PendingRecord> all() const;
    // The records in the queue.
    std::vector<PendingRecord> queued() const;
    // Whether records for the database wait (a look without the lock).
    bool hasRecordsFor(const QString &database) const;
    bool hasRecordsFor(const std::function<bool(const PendingRecord &)> &isFor) const;

private:
    struct Sending;
    QString path_;
    std::shared_ptr<Sending> sending_;
};
