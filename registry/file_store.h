#pragma once

#include "io/whole_file.h"
#include "registry/file_store_lock.h"
#include "registry/register_store.h"

#include <QByteArray>
#include <QString>

// One save of the database and its companion. Both files are first written whole into temporary
// files beside their places and onto the disk, which changes nothing a reader sees; only then are
// they put in place, one rename right after the other. A save that stops before the commits
// leaves both old files (and no temporary file once this object is gone); one that stops between
// them leaves a database one save ahead of its companion, and only for that instant. New files
// are the owner's alone.
class DatabaseFilesSave {
public:
    DatabaseFilesSave(const QString &path, const QByteArray &database, const QByteArray &companion);

    // Whether each file's new content is written and waits for its commit. The companion is only
    // tried once the database is staged.
    bool databaseStaged() const { return database_.staged(); }
    bool companionStaged() const { return companion_.staged(); }
    // Puts the file in place; false when it was not staged or could not be renamed.
    bool commitDatabase() { return database_.commit(); }
    bool commitCompanion() { return companion_.commit(); }
    // "path: reason" of each file's failure.
    const QString &databaseFailure() const { return database_.failure(); }
    const QString &companionFailure() const { return companion_.failure(); }

private:
    StagedFile database_;
    StagedFile companion_;
};

// The device database file (.qvx) and its "-srv" companion as a shared store. A save, inside the
// database's lock, reads the file as it is now, puts this program's changes into its text and
// writes both files; the companion is made from the database as saved. A file that cannot be
// read as a database is never written over.
class DatabaseFileStore : public RegisterStore {
public:
    explicit DatabaseFileStore(QString path, DatabaseLock::Timing timing = {})
        : path_(std::move(path)), timing_(timing) {}

    int load(DeviceRegister &units, CommandInfo &status) override;
    std::optional<QString> save(DeviceRegister &units, const QString &shownName,
                                CommandInfo &status) override;

    // The history is a JSON Lines file beside the database (HistoryPath), appended under the
    // database's lock (file_store_history.cpp).
    std::optional<QString> saveWithHistory(DeviceRegister &units, std::vector<HistoryRow> &rows,
                                           const QString &shownName, CommandInfo &status) override;
    std::optional<QString> appendHistory(const std::vector<HistoryRow> &rows) override;
    std::optional<std::vector<HistoryRow>> history(const HistoryFilter &filter, QString *error) override;

private:
    // save() and saveWithHistory(): the rows, when there are any, are appended inside the lock once
    // the database is written.
    std::optional<QString> saveImpl(DeviceRegister &units, std::vector<HistoryRow> *rows,
                                    const QString &shownName, CommandInfo &status);
    // Appends the rows of saveWithHistory; called by saveImpl() inside the lock once the database
    // is written.
    void appendHistoryLocked(std::vector<HistoryRow> &rows);

    QString path_;
    DatabaseLock::Timing timing_;
};
