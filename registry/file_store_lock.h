#pragma once

#include <QLockFile>
#include <QString>
#include <optional>

// The lock every writer of a device database takes around a save: a lock file beside the database
// ("<database>.lock", naming the program, its process and its computer; it works between
// computers on a network share too), and a lock on the database file itself, which is all that a
// folder where only the files are writable allows, so that a writer there and one in a writable
// folder still exclude each other.
//
// A lock file whose process is gone (on this computer), or that is older than the stale time (a
// writer on another computer that died), is taken over. A lock held by a live writer is waited
// for up to the wait time, then the save is refused, naming who holds it and since when.
class DatabaseLock {
public:
    struct Timing {
        int waitMs = 5000;
        int staleMs = 30000;
    };

    explicit DatabaseLock(const QString &databasePath) : DatabaseLock(databasePath, Timing{}) {}
    DatabaseLock(const QString &databasePath, Timing timing);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    // Nothing once the database is locked, or the text that says why it is not: "База устройств
    // занята: <кто>, <с какого времени>", or the file and the system's reason.
    std::optional<QString> acquire();
    void release();

private:
    std::optional<QString> lockFile(int waitMs);
    std::optional<QString> lockDatabaseFile(qint64 deadline);

    QString path_;
    Timing timing_;
    QLockFile lockFile_;
    bool lockFileHeld_ = false;
    int fd_ = -1;
};
