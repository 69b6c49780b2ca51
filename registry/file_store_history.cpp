/*
 * Appends to and reads the history file, whose name comes from path_ through HistoryPath; the text
 * format is left to the functions of file_store_history_lines. An append belongs inside the
 * database's lock: appendHistory takes the lock itself, while appendHistoryLocked takes none and
 * relies on its caller to hold it. Reading takes no lock.
 */
#include "registry/file_store.h"
#include "registry/file_store_history_lines.h"

#include <QCoreApplication>

StoreOutcome DatabaseFileStore::saveWithHistory(DeviceRegister &units, std::vector<HistoryRow> &rows,
                                                const QString &shownName, CommandInfo &status) {
    return saveImpl(units, &rows, shownName, status);
}

// A failure leaves the units in the database and only their history lines missing: the rows stay
// with the caller, for the next save.
std::optional<QString> DatabaseFileStore::appendHistoryLocked(std::vector<HistoryRow> &rows) {
    const auto failure = AppendHistoryFile(HistoryPath(path_), rows);
    // Rows that stayed here after a successful append would be written a second time by the next
    // save.
    if (!failure)
        rows.clear();
    return failure;
}

StoreOutcome DatabaseFileStore::appendHistory(const std::vector<HistoryRow> &rows) {
    using Result = StoreOutcome::Result;
    // Nothing to write succeeds even with no database chosen, and without waiting for the lock.
    if (rows.empty())
        return StoreOutcome::saved();
    if (path_.isEmpty())
        return StoreOutcome::failed(
            Result::NotSaved, QCoreApplication::translate("DatabaseFileStore",
                                                          "История не записана: база устройств не выбрана"));
    // Held over the append below; the destructor lets go on each return path.
    DatabaseLock lock(path_, timing_);
    if (const auto refusal = lock.acquire())
        return StoreOutcome::failed(
            Result::NotLocked,
            QCoreApplication::translate("DatabaseFileStore", "История не записана: %1").arg(*refusal));
    if (const auto failure = AppendHistoryFile(HistoryPath(path_), rows))
        return StoreOutcome::failed(
            Result::NotSaved,
            QCoreApplication::translate("DatabaseFileStore", "История не записана: %1").arg(*failure));
    return StoreOutcome::saved();
}

std::optional<std::vector<HistoryRow>> DatabaseFileStore::history(const HistoryFilter &filter,
                                                                  QString *error) {
    return ReadHistoryFile(HistoryPath(path_), filter, error);
}
