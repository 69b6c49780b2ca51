// lumivane-cli export-db: the registry as a .qvx file and its "-srv" companion.
#include "cli/console.h"
#include "cli/registry_commands.h"
#include "io/path_names.h"
#include "registry/file_store_export.h"
#include "registry/file_store_lock.h"
#include "registry/file_store_save.h"
#include "registry/register_store.h"
#include "registry/store_uri.h"

#include <QCoreApplication>
#include <QJsonObject>

namespace {

// Every unit of the database given, in register order.
std::optional<std::vector<DeviceEntry>> unitsOf(const QString &database, QString *error, int *code) {
    // If the open fails, error and code go back as the open left them. The code starts as
    // Exit::Failed in the caller, so that is the exit unless the open sets another.
    auto store = OpenRegistryStore(database, error, code);
    if (!store)
        return std::nullopt;
    auto entries = store->units(error);
    // Only a missing result is a failure. A registry with no units gives an empty list, which
    // passes and is exported with a count of 0.
    if (!entries) {
        *code = Exit::Failed;
        // A file's reason is the read's status text, told with the name it was given by.
        if (!IsServerDatabase(database))
            *error = QStringLiteral("%1: %2").arg(database, *error);
    }
    return entries;
}

} // namespace

int RunExportDb(const Options &options) {
    QString error;
    int code = Exit::Failed;
    const auto entries = unitsOf(options.database, &error, &code);
    if (!entries)
        return RegistryFailure(
            options, code,
            QCoreApplication::translate("ExportDbCommand", "База не выгружена: %1").arg(error));

    // From here on the lock, the save, the messages and the JSON use this path, not the name as
    // typed.
    const QString path = WithDatabaseExtension(options.output);
    QByteArray companion;
    // Both contents are built in memory from the same entries before the lock is taken.
    const QByteArray database = ExportedDatabase(*entries, &companion);
    // Other programs may use the file as their database: they never see it half-written.
    DatabaseLock lock(path);
    if (const auto refusal = lock.acquire())
        return RegistryFailure(
            options, Exit::Failed,
            QCoreApplication::translate("ExportDbCommand", "База не выгружена: %1").arg(*refusal));
    DatabaseFilesSave save(path, database, companion);
    // The order matters: nothing is committed unless the database was staged, and the companion's
    // commit is reached only after the database's succeeded.
    if (!save.databaseStaged() || !save.commitDatabase())
        return RegistryFailure(options, Exit::Failed,
                               QCoreApplication::translate("ExportDbCommand", "Ошибка сохранения файла %1")
                                   .arg(save.databaseFailure()));
    // The database is already committed here, so a failure concerns the companion alone, yet the
    // command still exits with Exit::Failed.
    if (!save.companionStaged() || !save.commitCompanion())
        return RegistryFailure(
            options, Exit::Failed,
            QCoreApplication::translate("ExportDbCommand", "Ошибка сохранения файла srv %1")
                .arg(save.companionFailure()));
    // The path is put in last, so a "%1" within a file name is not taken for a placeholder.
    const QString done = QCoreApplication::translate("ExportDbCommand", "Выгружено устройств: %1 в %2")
                             .arg(entries->size())
                             .arg(path);
    Console::err(done);
    // The count is cast because QJsonValue has no constructor for size_t.
    if (options.json)
        Console::outJson(QJsonObject{{"ok", true},
                                     {"exit", Exit::Done},
                                     {"units", static_cast<qint64>(entries->size())},
                                     {"file", path},
                                     {"companion", CompanionPath(path)}});
    return Exit::Done;
}
