// lumivane-cli import-db: a .qvx file into the registry on a server.
#include "cli/console.h"
#include "cli/registry_commands.h"
#include "record/command_info.h"
#include "registry/device_register.h"
#include "registry/register_store.h"
#include "registry/store_uri.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

// Loads the whole file into memory first and connects to the server after that, so a file that
// can't be read ends the command with no connection made.
int RunImportDb(const Options &options) {
    if (!IsServerDatabase(options.database))
        return RegistryFailure(
            options, Exit::Usage,
            QCoreApplication::translate(
                "ImportDbCommand",
                "import-db загружает файл в базу на сервере: --database postgresql://..."));
    const QString file = options.positional.value(0);
    DeviceRegister units;
    CommandInfo status;
    if (units.ReadDatabase(file, status) != DatabaseRead)
        return RegistryFailure(options, Exit::Failed, QStringLiteral("%1: %2").arg(file, status.text()));

    QString error;
    int code = Exit::Failed;
    auto store = OpenRegistryStore(options.database, &error, &code);
    if (!store)
        return RegistryFailure(options, code, error);
    // Nothing here means the import failed, with the reason in error; an empty list is a success
    // in which no record differed or was new.
    const auto differing = store->importUnits(units.entries(), &error);
    if (!differing)
        return RegistryFailure(
            options, Exit::Failed,
            QCoreApplication::translate("ImportDbCommand", "Файл не загружен: %1").arg(error));

    QString list;
    QJsonArray numbers;
    for (const int32_t number : *differing) {
        // Pads with zeros to five digits, one number per line: 42 becomes "00042". The JSON array
        // gets the plain number 42 instead.
        list += QStringLiteral("%1\n").arg(number, 5, 10, QLatin1Char('0'));
        numbers.append(number);
    }
    // The summary goes to standard error, so standard output holds just the list or the JSON
    // object and can be piped on.
    Console::err(QCoreApplication::translate("ImportDbCommand",
                                             "Загружено устройств: %1, записи отличались или были новыми: %2")
                     .arg(units.count())
                     .arg(differing->size()));
    if (options.json)
        Console::outJson(QJsonObject{
            {"ok", true}, {"exit", Exit::Done}, {"units", units.count()}, {"differing", numbers}});
    else
        Console::out(list);
    return Exit::Done;
}
