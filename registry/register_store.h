#pragma once

#include "registry/history.h"

#include <QString>
#include <optional>
#include <vector>

class CommandInfo;
class DeviceRegister;

// Where the device register is kept and shared with other writers: the window, the command line,
// stations, other computers, people with a text editor. A save takes the store's lock, reads what
// the others left, puts in only the entries this program changed since it last read the store
// (a newer entry written by another writer stays, every other entry stays as it was), writes and
// lets go; the register then holds what the store holds.
class RegisterStore {
public:
    virtual ~RegisterStore() = default;
    // Reads the store into the register; a ReadDatabaseResult.
    virtual int load(DeviceRegister &units, CommandInfo &status) = 0;
    // Saves the register's changes, reporting the outcome in the status line. Nothing, or the
    // failure text shown; on failure the changes wait in the register for the next save.
    virtual std::optional<QString> save(DeviceRegister &units, const QString &shownName,
                                        CommandInfo &status) = 0;

    // The history of the operations on units, kept by the same store.
    // save() with the history rows of the operation that made the changes, kept together with
    // them: in one transaction per unit (server), appended inside the same lock (file). The rows
    // kept (or queued to be sent) leave `rows`; those left wait for the next save.
    virtual std::optional<QString> saveWithHistory(DeviceRegister &units, std::vector<HistoryRow> &rows,
                                                   const QString &shownName, CommandInfo &status) = 0;
    // Rows of operations that change no entry (a read, a check, a write that failed). Nothing, or
    // the failure text.
    virtual std::optional<QString> appendHistory(const std::vector<HistoryRow> &rows) = 0;
    // The rows the filter accepts, oldest first; nothing and the reason in *error on failure.
    virtual std::optional<std::vector<HistoryRow>> history(const HistoryFilter &filter, QString *error) = 0;
};
