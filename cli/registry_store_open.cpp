#include "cli/console.h"
#include "cli/registry_commands.h"
#include "io/path_names.h"
#include "registry/device_database.h"
#include "registry/register_store.h"
#include "registry/store_uri.h"

#include <QCoreApplication>
#include <QJsonObject>

std::unique_ptr<RegisterStore> OpenRegistryStore(const QString &database, QString *error, int *code) {
    const bool server = IsServerDatabase(database);
    // A companion holds too little to be read or written as the database it stands beside.
    if (const auto owner = server ? std::nullopt : DatabaseOfCompanion(WithDatabaseExtension(database))) {
        *error = CompanionRefusedText(database, *owner);
        *code = Exit::Usage;
        return nullptr;
    }
    auto store = OpenRegisterStore(server ? database : WithDatabaseExtension(database));
    if (const auto failure = store->connect()) {
        *error = RegistryTexts::cannotConnect(ServerShownName(database), *failure);
        // As a unit's link that did not open: the registry is not there.
        *code = Exit::NoUnit;
        return nullptr;
    }
    if (store->sentFromPending() > 0)
        Console::err(QCoreApplication::translate("RegistryCommands", "Отправлено в базу из очереди: %1")
                         .arg(store->sentFromPending()));
    if (const QString note = store->waitingElsewhere(); !note.isEmpty())
        Console::err(note);
    return store;
}

int RegistryFailure(const Options &options, int code, const QString &text) {
    Console::err(text);
    if (options.json)
        Console::outJson(QJsonObject{{"ok", false}, {"exit", code}, {"error", text}});
    return code;
}
