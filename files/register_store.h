#pragma once

#include <QString>
#include <optional>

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
};
