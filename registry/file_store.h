#pragma once

#include "registry/file_store_lock.h"
#include "registry/file_store_save.h"
#include "registry/register_store.h"

#include <QString>

// The device database file (.qvx) and its "-srv" companion as a shared store. A save, inside the
// database's lock, reads the file as it is now, puts this program's changes into its text and
// writes both files; the companion is made from the database as saved. A file that cannot be
// read as a database is never written over.
class DatabaseFileStore : public RegisterStore {
public:
    explicit DatabaseFileStore(QString path, DatabaseLock::Timing timing = {})
        : path_(std::move(path)), timing_(timing) {}

    // Units written whose save failed (the lock not had in time, the folder full, the file
    // refused) wait in the user's own queue beside the server's, named by the database's canonical
    // path; every save of that database that works puts them in (DeviceDatabase::keepUnsaved).
    static QString QueuePath();
    static QString QueueKey(const QString &databasePath);

    // A file has nothing to connect to: each load and save opens it.
    std::optional<QString> connect() override { return std::nullopt; }
    int sentFromPending() const override { return 0; }

    ReadDatabaseResult load(DeviceRegister &units, CommandInfo &status) override;
    StoreOutcome save(DeviceRegister &units, const QString &shownName, CommandInfo &status) override;

    // The history is a JSON Lines file beside the database (HistoryPath), appended under the
    // database's lock (file_store_history.cpp).
    StoreOutcome saveWithHistory(DeviceRegister &units, std::vector<HistoryRow> &rows,
                                 const QString &shownName, CommandInfo &status) override;
    StoreOutcome appendHistory(const std::vector<HistoryRow> &rows) override;
    std::optional<std::vector<HistoryRow>> history(const HistoryFilter &filter, QString *error) override;

    // The units as the file holds them now; the reason is the read's status text.
    std::optional<std::vector<DeviceEntry>> units(QString *error) override;
    // Inside the database's lock: the file as it is now takes the entries that differ, and is saved
    // with its companion. A file that is not there yet is made; one that cannot be read is not
    // written over. The reason is the status text of the read or the save.
    std::optional<QList<int32_t>> importUnits(const std::vector<DeviceEntry> &entries,
                                              QString *error) override;

private:
    // save() and saveWithHistory(): the rows, when there are any, are appended inside the lock once
    // the database is written.
    StoreOutcome saveImpl(DeviceRegister &units, std::vector<HistoryRow> *rows, const QString &shownName,
                          CommandInfo &status);
    // The save itself, with the database's lock held.
    // The queued changes go in with the register's (a unit the register changed again is its own).
    StoreOutcome saveLocked(DatabaseLock &lock, DeviceRegister &units, std::vector<HistoryRow> *rows,
                            const QString &shownName, CommandInfo &status,
                            const std::vector<EntryChange> &queued = {});
    // Appends the rows of saveWithHistory; called by saveLocked() once the database is written.
    // Nothing, or the failure "path: reason" (the rows then stay).
    std::optional<QString> appendHistoryLocked(std::vector<HistoryRow> &rows);

    // After a load: a companion that does not match the database is made again from it.
    void repairCompanion(const DeviceRegister &read);

    QString path_;
    DatabaseLock::Timing timing_;
};
