#pragma once

#include "registry/device_register.h"
#include "registry/file_store_lock.h"
#include "registry/history.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CommandInfo;

// How a save of the register, or an append of history rows, ended. The caller acts on the result;
// the text is what the status line showed (or, for history, what to show), and travels with the
// outcome for display only.
struct StoreOutcome {
    enum class Result {
        // The store holds every change and row.
        Saved,
        // The server did not take them (unreachable, or it answered with an error): they wait in the
        // pending file and go with the next connection. The register holds none of them any more.
        Queued,
        // The database file holds the changes and the history its rows, but the "-srv" companion
        // is still the old one.
        CompanionNotSaved,
        // The database file and its companion hold the changes, but the history rows could not be
        // appended: they stay with the caller for the next save.
        HistoryNotSaved,
        // The database's lock was not had (another writer holds it, or the lock file cannot be
        // made): nothing was written.
        NotLocked,
        // The file is there but is not a database this program reads: it is never written over.
        Unreadable,
        // Nothing was written: no database named, a file or the pending file could not be written.
        NotSaved,
    };
    Result result = Result::Saved;
    QString text;

    static StoreOutcome saved() { return {}; }
    static StoreOutcome failed(Result result, QString text) { return {result, std::move(text)}; }
    bool ok() const { return result == Result::Saved; }
    // Nothing when saved, or the text: what callers that only report the outcome pass on.
    std::optional<QString> failure() const;
};

// Where the device register is kept and shared with other writers: the window, the command line,
// stations, other computers, people with a text editor. A save takes the store's lock, reads what
// the others left, puts in only the entries this program changed since it last read the store
// (a newer entry written by another writer stays, every other entry stays as it was), writes and
// lets go; the register then holds what the store holds.
class RegisterStore {
public:
    virtual ~RegisterStore() = default;

    // Makes the store ready for use: a server is connected, its schema brought up to date and what
    // waits in the pending file for it sent. A file needs nothing (each load and save opens it).
    // Nothing, or the reason (without any password).
    virtual std::optional<QString> connect() = 0;
    // How many pending records the last connect sent.
    virtual int sentFromPending() const = 0;
    // What the last connect found waiting in the pending file for other databases, as a note for
    // the engineer; empty when nothing waits elsewhere.
    virtual QString waitingElsewhere() const { return {}; }
    // A stop request (the station's Ctrl+C) ends any wait on a server within a moment: stopFd
    // turns readable when one comes, requested() says whether one came, now or before. What was
    // being sent then waits in the pending file. A file store has no such waits.
    virtual void setStop(int stopFd, std::function<bool()> requested) {
        (void)stopFd;
        (void)requested;
    }

    // Reads the store into the register. On any result but DatabaseRead the register is unchanged
    // and the status line holds the reason.
    virtual ReadDatabaseResult load(DeviceRegister &units, CommandInfo &status) = 0;
    // Saves the register's changes, reporting the outcome in the status line. On a failure that
    // wrote nothing the changes wait in the register for the next save.
    virtual StoreOutcome save(DeviceRegister &units, const QString &shownName, CommandInfo &status) = 0;

    // The history of the operations on units, kept by the same store.
    // save() with the history rows of the operation that made the changes, kept together with
    // them: in one transaction per unit (server), appended inside the same lock (file). The rows
    // kept (or queued to be sent) leave `rows`; those left wait for the next save.
    virtual StoreOutcome saveWithHistory(DeviceRegister &units, std::vector<HistoryRow> &rows,
                                         const QString &shownName, CommandInfo &status) = 0;
    // Rows of operations that change no entry (a read, a check, a write that failed). Saved,
    // Queued, or a failure that kept none of them.
    virtual StoreOutcome appendHistory(const std::vector<HistoryRow> &rows) = 0;
    // The rows the filter accepts, oldest first; nothing and the reason in *error on failure.
    virtual std::optional<std::vector<HistoryRow>> history(const HistoryFilter &filter, QString *error) = 0;

    // Every unit, in the order their numbers were first stored; nothing and the reason in *error
    // on failure.
    virtual std::optional<std::vector<DeviceEntry>> units(QString *error) = 0;
    // Stores the entries whole (a file store all of them or none, a server in batches, keeping a
    // unit's write made after the import began); the numbers of those the store held differently
    // or not at all, in the given order. Nothing and the reason in *error on failure.
    virtual std::optional<QList<int32_t>> importUnits(const std::vector<DeviceEntry> &entries,
                                                      QString *error) = 0;
};

// The store of a database: a connection URI ("postgresql://...") names the registry on a server,
// anything else the path of a .qvx file (with its extension). Nothing is opened yet: a server is
// connected by connect() or by the first load or save. The lock timing is the file's.
std::unique_ptr<RegisterStore> OpenRegisterStore(const QString &database,
                                                 DatabaseLock::Timing lockTiming = {});

// Whether a URI leads to a registry this program can use: it connects and brings the schema up to
// date, and sends nothing. Nothing, or the reason (without the password).
std::optional<QString> CheckServerDatabase(const QString &uri);

namespace RegistryTexts {
// The unit holds its new settings, but the server did not take its entry: it waits in the pending
// file. The status line's note, the batch row and the command line say so.
QString unreachable();
// The same when the server answered with an error instead.
QString refused(const QString &reason);
// "База устройств host/dbname недоступна: reason"
QString cannotConnect(const QString &shownName, const QString &reason);
} // namespace RegistryTexts
