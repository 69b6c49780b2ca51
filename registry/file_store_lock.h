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
// for up to the wait time, then the save is refused, naming who holds it and since when. Writers
// wait on the file's lock, not by asking again and again: the one that waits longest is not
// the one that comes last, and each wakes the moment the lock is let go. A read lock on the
// database's byte (anyone who may read the file can take one) keeps no writer out.
//
// On Windows the byte is locked with LockFileEx and asked for every few milliseconds, and the
// lock file comes first: Windows puts no new file in the place of one held open, so a writer
// holds the database open only to see that none is saving in place, and not over its own save.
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
    // A save that put a new database file in place holds its byte too, until release(): writers
    // that come now wait for this one on the new file, and those that waited on the old file
    // move on to it.
    void lockReplacedDatabase();

private:
    // Waits for the lock file until the deadline (ms since the epoch); *held: a live writer holds it.
    std::optional<QString> lockFile(qint64 deadline, bool *held);
    // The database file's own lock (the platform's byte lock), until the deadline.
    std::optional<QString> lockDatabaseFile(qint64 deadline);
    void closeDatabaseFiles();

    static QString busyByteLock();
    // "База устройств занята: <кто>, <с какого времени>", as the lock file names its holder.
    QString busyLockFile() const;
    // "Ошибка сохранения файла <name>: <reason>".
    static QString failure(const QString &path, const QString &reason);

    QString path_;
    Timing timing_;
    QLockFile lockFile_;
    bool lockFileHeld_ = false;
    // The database file opened for its lock (a descriptor; on Windows a handle), -1 when none.
    qintptr file_ = -1;
    qintptr nextFile_ = -1;     // the new file's, after lockReplacedDatabase()
    bool readerLocked_ = false; // the byte was passed over: a reader holds it
    QString unlockedReason_;    // why the byte could not be locked, when it was not
};
