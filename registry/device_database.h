#pragma once

#include "registry/device_register.h"
#include "registry/file_store_lock.h"
#include "registry/history.h"
#include "registry/register_store.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CommandInfo;
class ConfigRecord;
class Prompts;

// The database whose "-srv" companion the path names (units-srv.qvx beside units.qvx), or nothing.
// The companion holds only numbers and passwords: taken as a database it would be filled with
// whole entries and get a companion of its own.
std::optional<QString> DatabaseOfCompanion(const QString &path);
// Red: a companion was given where a database is asked for.
QString CompanionRefusedText(const QString &companion, const QString &database);

// The device database in use: which file it is, how the engineer opens or names one, and how a
// freshly written unit is entered into it. Everything reports in the status line and leaves its
// colour alone. The window shows caption() in the label DbFileName.
class DeviceDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kNoDatabaseCaption = "...";

    DeviceDatabase(ConfigRecord &record, CommandInfo &status, Prompts &prompts, QObject *parent = nullptr);

    // Full path of the database in use; empty until one was opened, created or named.
    const QString &DatabasePath() const { return databasePath_; }
    // The caption of DbFileName: the database's file name, or "..." while there is none.
    const QString &caption() const { return caption_; }
    DeviceRegister &deviceRegister() { return register_; }
    const DeviceRegister &deviceRegister() const { return register_; }

    // Start-up: the database remembered by the settings file ("LastBegeDB"), opened by
    // OpenLastClick. A name without extension gets ".qvx"; the caption shows its file name.
    void setRememberedDatabase(const QString &lastBegeDB);
    // What the settings file remembers: the database in use, or, while none could be opened, the
    // one remembered at start-up, so that a database that was locked once is not forgotten.
    QString rememberedDatabase() const;

    // Shows the open dialog; returns the name it holds afterwards (the one chosen now or the last
    // time, with ".qvx" when it has no extension), or the database in use when it never held one.
    // The name becomes the database in use only once it could be opened (or does not exist yet).
    QString ChooseDatabaseToOpen();
    // Shows the save dialog; a name it holds becomes the database in use at once.
    void ChooseDatabaseToSave();

    // The "Открыть..." button.
    void OpenClick();
    // Start-up: opens the remembered database, asking for one when none is remembered. A remembered
    // database that cannot be read leaves a red note standing under the status line until a
    // database is opened or saved.
    void OpenLastClick();
    // "База устройств на сервере...": the registry on a server becomes the database in use once it
    // can be reached; a URI that cannot leaves the database in use as it was.
    void OpenServerDatabase(const QString &uri);
    // The "Сохранить как..." button: names the database the next write goes to; writes nothing.
    // With a server's database in use it asks first (default no): the units on the server stay
    // there, and a file named here does not get them.
    void SaveAsClick();
    // Saves the register into the database and its companion, asking for a file name first when
    // no database is chosen. Only the units this program changed since it read the file go into
    // it; everything other writers put there stays (RegisterStore). A file that exists but cannot
    // be read is not written. Returns nothing when both files were written, or the failure text.
    std::optional<QString> SaveClick();
    // Enters the unit just written (its number from SerNum) into the register. Throws
    // ConversionError when the number or a period is not a whole number.
    void RecordConfiguredUnit();
    // RecordConfiguredUnit and then SaveClick: what a successful write calls (RecordUnitCallback).
    // The unit goes to the store with a history row of that operation.
    std::function<std::optional<QString>()>
    recordUnitCallback(const QString &operation = HistoryOperation::Write);
    // How long a save waits for another writer's lock, and when that lock counts as abandoned.
    void setLockTiming(DatabaseLock::Timing timing) {
        lockTiming_ = timing;
        store_.reset();
    }

    // The history (device_database_history.cpp). A unit entered by recordUnitCallback goes to the
    // store with the unit's USB serial number, when one is given.
    void setUnitSerial(const QString &serial) { unitSerial_ = serial; }
    // A row for an operation that enters no unit (a read, a check, a failed write, clearing the
    // log), for the unit the record shows. Nothing, or the failure text.
    std::optional<QString> recordOperation(const QString &operation, bool ok, const QString &status,
                                           bool withSettings = false);
    std::optional<std::vector<HistoryRow>> history(const HistoryFilter &filter, QString *error);
    // The end of a command-line run: units written whose save into the .qvx failed, and rows kept
    // nowhere, go into the file store's queue (DatabaseFileStore::QueuePath), so that the next save
    // of the same database puts them in instead of the program's end losing them (the unit holds
    // a new password). The line for standard error that says where they wait, or nothing.
    std::optional<QString> keepUnsaved();
    // The store of the database in use (the .qvx file or the server); made once per database.
    RegisterStore &store();

signals:
    void captionChanged(const QString &caption);

private:
    void open(const QString &path);
    void use(const QString &path);
    void showCaption(const QString &caption);
    void openServer(const QString &uri);

    ConfigRecord &record_;
    CommandInfo &status_;
    Prompts &prompts_;
    DeviceRegister register_;
    QString databasePath_;
    QString caption_ = QString::fromLatin1(kNoDatabaseCaption);
    QString remembered_;
    DatabaseLock::Timing lockTiming_;
    std::unique_ptr<RegisterStore> store_;
    QString storeFor_;
    QString unitSerial_;
    // Rows that wait for the save that takes their units.
    std::vector<HistoryRow> waitingRows_;
    // Each dialog proposes the name it was last closed with.
    QString openDialogName_;
    QString saveDialogName_;
};
